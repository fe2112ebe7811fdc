#include "ptsl/client/session_edits.hpp"

#include "ptsl/client/connection.hpp"

namespace quorvel::ptsl {
namespace {

Json importBody(const ImportRequest& request) {
    return {{"session_path", request.sessionPath},
            {"import_type", "Session"},
            {"session_data",
             {{"audio_options", request.mediaMode == "copy" ? "CopyFromSourceAudio" : "LinkToSourceAudio"},
              {"audio_handle_size", 1000},
              {"video_options", "LinkToSourceVideo"},
              {"match_options", request.matchOptions},
              {"playlist_options", request.playlistMode == "replace" ? "ImportReplaceExistingPlaylists"
                                                                     : "ImportOverlayNewOnExistingPlaylists"},
              {"track_data_to_import",
               {{"track_data_preset_path", request.presetPath},
                {"clip_gain", request.clipGain},
                {"clips_and_media", false},
                {"volume_automation", request.volumeAutomation}}},
              {"timecode_mapping_units", "MapStartTimeCodeTo"},
              {"timecode_mapping_start_time", request.startTimecode},
              {"adjust_session_start_time_to_match_source", false}}}};
}

Json selectionRange(const std::string& in, const std::string& out) {
    return {{"in_time", in}, {"out_time", out}, {"location_type", "TLType_TimeCode"}};
}

}  // namespace

std::string importSessionData(const ImportRequest& request) {
    try {
        withPTSLConnection(
            [&](PTSLConn& connection) { connection.send(Command::sessionDataImport, importBody(request)); });
    } catch (const std::exception& error) {
        return failureLine(error.what());
    }
    return R"({"ok":true,"mediaMode":)" + jsonLine(Json(request.mediaMode)) + "}";
}

MoveOutcome moveMaterial(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                         const std::string& outTimecode, const std::string& atTimecode) {
    MoveOutcome outcome;
    Json options = Json::object();
    bool switched = false;
    bool wasOn = false;
    const auto restore = [&](PTSLConn& connection) {
        options["automation_follows_edit"] = false;
        connection.send(Command::editModeUpdate, {{"edit_mode_options", options}});
    };
    try {
        withPTSLConnection([&](PTSLConn& connection) {
            // A refusal leaves the options unknown, and the option counts as off. A reply that does not read stops
            // the move before anything is switched: the option might be on, and would be switched off afterwards.
            const Json reply = query(connection, Command::editModeQuery, Refusal::leavesDefault);
            if (const Json* read = ReplyReader(Command::editModeQuery, reply).object("edit_mode_options")) {
                options = *read;
            }
            wasOn = ReplyReader(Command::editModeQuery, options).boolean("automation_follows_edit").value_or(false);

            options["automation_follows_edit"] = true;
            connection.send(Command::editModeUpdate, {{"edit_mode_options", options}});
            switched = !wasOn;

            // From here on the option is ours to put back, whatever happens to the move.
            try {
                connection.send(Command::trackSelectionUpdate,
                                {{"track_names", trackNames},
                                 {"selection_mode", "SM_Replace"},
                                 {"pagination_request", {{"limit", 1000}, {"offset", 0}}}});
                connection.send(Command::selectionRangeUpdate, selectionRange(inTimecode, outTimecode));
                connection.send(Command::rangeAction);
                outcome.material = MoveOutcome::Place::clipboard;
                connection.send(Command::selectionRangeUpdate, selectionRange(atTimecode, atTimecode));
                connection.send(Command::pointAction);
                outcome.material = MoveOutcome::Place::destination;
            } catch (const Error& error) {
                outcome.error = error.what();
            }
            if (!switched) return;
            try {
                restore(connection);
                switched = false;
            } catch (const Error&) {
                // Tried once more below, on a connection of its own.
            }
        });
    } catch (const std::exception& error) {
        if (!outcome.error) outcome.error = error.what();
    }
    if (switched) {
        try {
            withPTSLConnection(restore);
        } catch (const std::exception& error) {
            outcome.restoreError = error.what();
        }
    }
    return outcome;
}

std::string moveTrackRange(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                           const std::string& outTimecode, const std::string& atTimecode) {
    const MoveOutcome outcome = moveMaterial(trackNames, inTimecode, outTimecode, atTimecode);
    if (outcome.error) return failureLine(*outcome.error);
    if (outcome.restoreError) return failureLine(*outcome.restoreError);
    return R"({"ok":true})";
}

}  // namespace quorvel::ptsl
