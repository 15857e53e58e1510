// What the stand-in host writes and reads besides the plug-in's requests,
// portable: its record lines and the commands tests send it.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "HostModel.h"

namespace hoststub {

// One record line: `fields` plus "time", compact JSON with the keys in
// ascending order, non-ASCII text as itself, ending in a line feed.
std::string RecordLine(Json::Value fields, std::string_view time);

// The record of one call: event "call", its sequence number, the request as
// sent and as read, the reply (null for a null reply) and where it came from.
Json::Value CallRecord(const CallResult& call, int seq);

// A command to the running host (one JSON object per command file).
struct Command {
    enum class Kind {
        Notify,   // {"cmd":"notify","function":NAME} or {"cmd":"notify","text":RAW}
        Status,   // {"cmd":"status","value":N}: set the boost status and notify
        State,    // {"cmd":"state","state":{...}}: merge into the state model
        Replies,  // {"cmd":"replies","replies":{...}}: replace scripted replies
        Resize,   // {"cmd":"resize","width":W,"height":H}: container size, then "Resize"
        Release,  // {"cmd":"release"}: the notification "Release"
        Unload,   // {"cmd":"unload"}: FreeLibrary of the plug-in
        Load,     // {"cmd":"load"}: LoadLibrary and the two look-ups
        Init,     // {"cmd":"init"}: Dll_Init
        Cycle,    // {"cmd":"cycle","count":N}: N times release, unload, load, init
        Threads,  // {"cmd":"threads"}: record the process's thread count
        Windows,  // {"cmd":"windows"}: record the host thread's top-level windows
        Quit,     // {"cmd":"quit"}: close the host window
    };
    Kind kind = Kind::Quit;
    std::string name;  // the "cmd" text
    std::string text;  // Notify: the notification text sent
    int value = 0;     // Status: the status; Cycle: the count
    int width = 0, height = 0;
    Json::Value object;  // State, Replies
};

// Reads a command; false with the reason when it is not a valid one.
bool ParseCommand(std::string_view json, Command* out, std::string* error);

}  // namespace hoststub
