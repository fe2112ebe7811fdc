#include "ptsl/client/session_edits.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <iterator>

#include "ptsl/client/connection.hpp"
#include "support/text.hpp"

namespace quorvel::ptsl::client {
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

/// The failure line of an import that was sent but whose outcome is not known: Pro Tools may have done it.
std::string uncertainImportLine(std::string_view what) {
    const std::string line =
        failureLine(fmt::format("{} failed: {} — Pro Tools may have imported the session all the same",
                                commandName(Command::sessionDataImport), what));
    return line.substr(0, line.size() - 1) + R"(,"mayHaveImported":true})";
}

Json selectionRange(const std::string& in, const std::string& out) {
    return {{"in_time", in}, {"out_time", out}, {"location_type", "TLType_TimeCode"}};
}

/// Sends the cut or the paste of a move. Once it is sent, only a refusal says that it was not done.
void sendEdit(PTSLConn& connection, Command command, MoveOutcome& outcome) {
    try {
        connection.send(command);
    } catch (const PTSLError& error) {
        outcome.mayHaveGoneOn = !error.isRefusal();
        throw;
    } catch (const Error&) {
        outcome.mayHaveGoneOn = true;
        throw;
    }
}

}  // namespace

std::optional<std::string> unknownMode(std::string_view what, std::string_view value,
                                       std::span<const std::string_view> modes) {
    if (std::ranges::count(modes, value)) return std::nullopt;
    return fmt::format("the {} '{}' is none of {}", what, value, joined(modes, ", "));
}

std::string importSessionData(const ImportRequest& request) {
    std::optional<PTSLConn> connection;
    try {
        connection.emplace();
        connection->registerClient(companyName, applicationName);
    } catch (const std::exception& error) {
        // Nothing was asked of Pro Tools yet.
        return failureLine(error.what());
    }
    try {
        connection->send(Command::sessionDataImport, importBody(request));
    } catch (const PTSLError& error) {
        if (error.isRefusal()) return failureLine(error.what());
        return uncertainImportLine(error.what());
    } catch (const std::exception& error) {
        return uncertainImportLine(error.what());
    }
    const std::vector<std::string> warnings = connection->takeWarnings();
    std::string line = R"({"ok":true,"mediaMode":)" + jsonLine(Json(request.mediaMode));
    if (!warnings.empty()) line += R"(,"warning":)" + jsonLine(Json(joined(warnings, "; ")));
    return line + "}";
}

MoveOutcome moveMaterial(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                         const std::string& outTimecode, const std::string& atTimecode,
                         const std::function<void(bool)>& switching) {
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
            // Only a reply that says the setting lets the move switch it: the option might be on, and would be
            // switched off afterwards. A refusal, or a reply that does not say it, stops the move before anything
            // is switched.
            const Json reply = query(connection, Command::editModeQuery);
            const ReplyReader reader(Command::editModeQuery, reply);
            const Json* read = reader.object("edit_mode_options");
            if (!read) throw reader.fault("it has no edit_mode_options");
            const auto setting = ReplyReader(Command::editModeQuery, *read).boolean("automation_follows_edit");
            if (!setting) throw reader.fault("it does not say whether automation follows edit");
            options = *read;
            wasOn = *setting;

            options["automation_follows_edit"] = true;
            // Once the switch is sent it may have been done, also when its answer says that it is still under way
            // or does not come: only a refusal says that it was not.
            switched = !wasOn;
            if (switched && switching) switching(true);
            try {
                connection.send(Command::editModeUpdate, {{"edit_mode_options", options}});
            } catch (const PTSLError& error) {
                if (error.isRefusal()) switched = false;
                throw;
            }

            // From here on the option is ours to put back, whatever happens to the move.
            try {
                connection.send(Command::trackSelectionUpdate,
                                {{"track_names", trackNames},
                                 {"selection_mode", "SM_Replace"},
                                 {"pagination_request", {{"limit", 1000}, {"offset", 0}}}});
                connection.send(Command::selectionRangeUpdate, selectionRange(inTimecode, outTimecode));
                sendEdit(connection, Command::rangeAction, outcome);
                outcome.material = MoveOutcome::Place::clipboard;
                connection.send(Command::selectionRangeUpdate, selectionRange(atTimecode, atTimecode));
                sendEdit(connection, Command::pointAction, outcome);
                outcome.material = MoveOutcome::Place::destination;
            } catch (const Error& error) {
                outcome.error = error.what();
            }
            std::ranges::move(connection.takeWarnings(), std::back_inserter(outcome.warnings));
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
            switched = false;
        } catch (const std::exception& error) {
            outcome.restoreError = error.what();
        }
    }
    if (!switched && !wasOn && switching) switching(false);
    return outcome;
}

std::string moveTrackRange(const std::vector<std::string>& trackNames, const std::string& inTimecode,
                           const std::string& outTimecode, const std::string& atTimecode) {
    const MoveOutcome outcome = moveMaterial(trackNames, inTimecode, outTimecode, atTimecode);
    if (outcome.error) {
        if (!outcome.mayHaveGoneOn) return failureLine(*outcome.error);
        const bool cut = outcome.material == MoveOutcome::Place::range;
        return failureLine(fmt::format("{} — Pro Tools may have {} all the same", *outcome.error,
                                       cut ? "cut the range" : "pasted at the destination"));
    }
    if (outcome.restoreError) return failureLine(*outcome.restoreError);
    if (!outcome.warnings.empty())
        return R"({"ok":true,"warning":)" + jsonLine(Json(joined(outcome.warnings, "; "))) + "}";
    return R"({"ok":true})";
}

}  // namespace quorvel::ptsl::client
