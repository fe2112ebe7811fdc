#pragma once

#include <cstdint>

namespace quorvel::ptx::format {

/// The byte that opens every block.
constexpr uint8_t blockMarkerByte = 0x5A;

/// What a block holds, in ascending order of code. "A > B" means that B lies inside A. A block whose meaning nobody
/// knows goes by its code where it is built: `ContentType{0x2434}`.
enum class ContentType : uint16_t {
    registry = 0x0002,            ///< The offsets of the other blocks; always the last.
    sessionHeader = 0x0003,       ///< Product, version and platform.
    placementGroup = 0x0031,      ///< channelPlaylist > this > clipPlacementList, in old sessions.
    volumeList = 0x0F3D,          ///< The disks that hold the media.
    audioFileIdentity = 0x1003,   ///< One file of the audio pool.
    audioPool = 0x1004,           ///< A pathList, then an audioFileIdentity for each file.
    videoFileRecord = 0x1005,     ///< One file of the video pool.
    videoPool = 0x1006,           ///< A pathList, then a videoFileRecord for each file.
    playlistEntry = 0x1014,       ///< An audio playlist: its name and its channelPlaylist for each channel.
    playlistList = 0x1015,        ///< All playlistEntry blocks.
    pluginEntry = 0x1017,         ///< A plug-in's name and codes.
    pluginTable = 0x1018,         ///< All pluginEntry blocks.
    ioEntry = 0x1021,             ///< A device input, a device output or a bus.
    ioList = 0x1022,              ///< All ioEntry blocks.
    sessionFormat = 0x1028,       ///< Bit depth, sample rate and pan depth.
    controlState = 0x1029,        ///< Where the controls of a faderEntry stood when the session was saved.
    stripHead = 0x102D,           ///< A strip's nameRecord and its solo flag.
    pluginState = 0x1038,         ///< A plug-in's own bytes.
    pathList = 0x103A,            ///< File, folder and volume records.
    clipPlacement = 0x104F,       ///< One clip or fade on a playlist.
    clipPlacementList = 0x1050,   ///< One audio clipPlacement, and whether it is a fade.
    videoPlacement = 0x1051,      ///< One video clipPlacement.
    channelPlaylist = 0x1052,     ///< One channel of one audio playlist.
    videoPlaylistEntry = 0x1053,  ///< One video playlist.
    channelPlaylists = 0x1054,    ///< All channelPlaylist blocks.
    videoPlaylistList = 0x1055,   ///< All videoPlaylistEntry blocks.
    midiPlacement = 0x1056,       ///< One MIDI clipPlacement.
    midiTimeline = 0x1057,        ///< One MIDI playlist.
    midiTimelines = 0x1058,       ///< All midiTimeline blocks.

    midiData = 0x2000,             ///< The "MdChun" chunks with the notes.
    mixView = 0x200A,              ///< A strip's view block > this > trackView; holds solo-safe.
    audioView = 0x200B,            ///< The view block of an audio strip.
    masterView = 0x200C,           ///< That of a master fader.
    auxView = 0x200D,              ///< That of an aux strip.
    videoView = 0x200E,            ///< That of a video strip.
    midiView = 0x2010,             ///< That of a MIDI or instrument strip.
    trackView = 0x2015,            ///< Shown flag, comment, timebase and colour.
    editWindow = 0x2016,           ///< The state of the Edit window.
    mainTimeScale = 0x2024,        ///< The main counter's scale.
    tempoMap = 0x2028,             ///< Stored at the top level and again in tempoRuler.
    meterMap = 0x2029,             ///< Stored at the top level and again in meterRuler.
    trackGroup = 0x202A,           ///< One group of trackGroups, with the numbers of its tracks.
    trackGroups = 0x202B,          ///< Grows with each track.
    audioPlaylistRef = 0x202C,     ///< One playlist that is not the active one of its track.
    audioPlaylistRefs = 0x202D,    ///< Those of the audio tracks.
    midiPlaylistRefs = 0x202E,     ///< Those of the MIDI tracks.
    markerList = 0x2030,           ///< All marker blocks.
    videoSettings = 0x2032,        ///< Holds frameRateRational.
    ioSettings = 0x2033,           ///< Monitor paths and the list of input paths.
    displayModeBase = 0x2037,      ///< Empty; opens each of the next four.
    audioDisplayMode = 0x2038,     ///< A way to draw audio clips.
    videoDisplayMode = 0x2039,     ///< A way to draw video clips.
    midiDisplayMode = 0x203A,      ///< A way to draw MIDI data.
    laneDisplayMode = 0x203B,      ///< An automation lane on display.
    bounceSettings = 0x204B,       ///< The bounce dialog, with the file format it starts from.
    timecodeSettings = 0x204D,     ///< Frame rate, session start and session length.
    editTools = 0x2056,            ///< The edit mode, the tools and the scale of the counters.
    rulerView = 0x2063,            ///< Which rulers are shown, and in what order.
    sessionPath = 0x2067,          ///< Where the session file itself lies.
    midiEventList = 0x206A,        ///< The MIDI Event List window.
    midiEventListFilter = 0x2074,  ///< The events that it shows.
    marker = 0x2077,               ///< One memory location.
    audioClipDisplay = 0x2104,     ///< In the trackView of an audio track.
    videoClipDisplay = 0x2105,     ///< In that of a video track.
    trackIdentities = 0x2107,      ///< All trackIdentity blocks.
    trackIdentity = 0x210B,        ///< One track's name and identifier.
    folderMembership = 0x210C,     ///< The tracks inside each folder.
    groupPlaylists = 0x2428,       ///< > channelPlaylists: the members of clip groups.
    videoPlaylistRefs = 0x242F,    ///< The playlists of the video tracks that are not active.
    trackList = 0x2519,            ///< A trackEntry for each track, and the whole run again.
    trackEntry = 0x251A,           ///< Kind, name, format and identifier; its block type names the layout.
    trackListFilters = 0x251B,     ///< A list of five blocks near the end of trackList.
    clipSpan = 0x2523,             ///< One channel of a clip group.
    timeValues = 0x2530,           ///< Grid, nudge and roll in each time scale.
    windowConfiguration = 0x2551,  ///< windowLayout > this > windowState.
    automationRow = 0x2580,        ///< A row for automation below a track.
    windowLayout = 0x2587,         ///< Holds a trackRow for each track.
    midiEditorState = 0x2588,      ///< midiEditorWindow > this > editTools.
    trackRow = 0x2589,             ///< How one track is displayed.
    trackRows = 0x258A,            ///< In a windowState; ends with the trackRow blocks.
    windowState = 0x258B,          ///< The settings of the Edit window, in editWindow and in windowLayout.
    midiEditorWindow = 0x2597,     ///< The MIDI Editor window.
    deviceMapping = 0x2600,        ///< The device output that a path is bound to.
    deviceMappings = 0x2601,       ///< All deviceMapping blocks of a path.
    pathDefinition = 0x2602,       ///< A bus or a sub-path.
    pathDefinitions = 0x2603,      ///< All pathDefinition blocks.
    lane = 0x260A,                 ///< Automation points with 16-bit values.
    parameterLane = 0x260B,        ///< Automation points of a plug-in parameter.
    panner = 0x260C,               ///< The lanes of one input channel's panner.
    faderEntry = 0x260D,           ///< A track's own fader, or one of its sends.
    assignment = 0x260E,           ///< The path that a faderEntry feeds.
    automatedParameter = 0x260F,   ///< A parameterLane with its name.
    midiControls = 0x2611,         ///< Holds the mute lane of a MIDI track.
    pluginData = 0x2613,           ///< > pluginState.
    pluginAutomation = 0x2614,     ///< All automatedParameter blocks of an insert.
    pluginInstance = 0x2615,       ///< The index into pluginTable, and pluginData.
    insert = 0x2616,               ///< A plug-in in a slot.
    insertWrapper = 0x2617,        ///< Several insert blocks in one slot.
    nameRecord = 0x2619,           ///< A name and an identifier.
    stripBody = 0x261B,            ///< What the audio, aux and master strips share.
    audioStrip = 0x261C,
    masterFaderStrip = 0x261D,
    auxStrip = 0x261E,
    vcaStrip = 0x261F,
    midiStrip = 0x2620,  ///< In sessions that this program writes, also that of an instrument track.
    instrumentStrip = 0x2621,
    videoStrip = 0x2623,
    channelStripList = 0x2624,  ///< One strip for each track, in track order.
    emptyInsert = 0x2625,       ///< A slot without a plug-in.
    insertSlots = 0x2627,       ///< The eleven slots of a strip.
    regionEntry = 0x2628,       ///< Name, offset and length; opens a region of any kind.
    audioRegion = 0x2629,
    audioRegions = 0x262A,
    groupRegion = 0x262B,
    groupRegions = 0x262C,
    videoRegion = 0x262D,
    videoRegions = 0x262E,
    fadeSettingsEntry = 0x262F,  ///< Length, kind and curve of a fade.
    fades = 0x2630,              ///< All fadeSettingsEntry blocks.
    midiRegion = 0x2633,
    midiRegions = 0x2634,
    clipGain = 0x2637,           ///< The gain entries that regions refer to.
    frameRateRational = 0x270A,  ///< The frame rate as a fraction.
    tempoRuler = 0x2718,
    meterRuler = 0x2719,
    markerRuler = 0x271A,

    markerColor = 0x4826,
    playlistsEnd = 0x4828,     ///< Closes channelPlaylists.
    playlistListEnd = 0x4829,  ///< Closes playlistList.
    outputList = 0x4856,       ///< Ends a stripBody; repeats the assignments of its own faderEntry.
    outputWidths = 0x485E,     ///< The channel counts of one output; the last block before an audio strip's playlists.
};

}  // namespace quorvel::ptx::format
