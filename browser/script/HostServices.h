// What a page script may ask of the box beyond its page: shell commands,
// requests to other applications, directory listings and the modal boxes.
// Plain C++, so the script natives only convert their arguments and the
// services are tested without the engine. All of them run on the browser's
// thread and block it until they are done; the natives stop the script's
// clock around each call.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Runs a shell command through the box's command runner (logged in
// "/var/log/commands.log"): its exit status when it ended normally, -1 when
// a signal ended it or it could not be run, -2 when it was stopped.
int brjs_execCommand(const std::string& command);

// Hands texts to another application as BROWSER_EXEC_NOTIFY (20006): p1 to
// p4 are heap copies of the first four texts, null where a text is missing,
// and belong to the receiver. Mode "0" stops the page load in progress and
// hides the browser meanwhile; the browser shows again when no application
// of that name takes the message.
void brjs_execRequest(const std::string& mode, const std::string& application,
                      const std::vector<std::optional<std::string>>& texts);

// The listing of a folder as page scripts see it: "DIR_NAME=<name>" or
// "FILE_NAME=<name>", then "FILE_SIZE=<size>", per entry except ".", in the
// folder's own order, and a last empty text. Empty when the folder cannot
// be read or the path is refused.
std::vector<std::string> brjs_directoryListing(const std::string& path);

// The script boxes in the page's message rectangle. Confirm answers true
// for OK; prompt answers the text typed, "" when cancelled. Confirm and
// prompt give the focus back to the browser window.
void brjs_alertBox(const std::string& text);
bool brjs_confirmBox(const std::string& text);
std::string brjs_promptBox(const char* text, const char* defaultText);
