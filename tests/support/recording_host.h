// The host the tests play. recordingHost writes down every call a plug-in
// makes (opcode, index, value, opt) in hostLog(), answers the version request
// 2400 and every other call hostLog().answer, and when asked answers one
// callback by closing the editor or the whole effect, as hosts do when the
// user closes the plug-in's window while they handle their own events.
// Each suite reads the calls it cares about through a view of the log.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "vst_abi.h"

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

struct HostCloser {
    VstInt32 trigger = -1;            // the callback answered by closing
    VstInt32 request = effEditClose;  // or effClose
    AEffect* target = nullptr;        // nothing is closed while null
    bool closed = false;
    std::size_t callsAtClose = 0;     // the size of the log when the close returned
    bool effectGone() const { return closed && request == effClose; }
};

struct HostLog {
    std::vector<HostCall> calls;  // every call, the version request too, in order
    VstIntPtr answer = 0;         // to every call but the version request
    HostCloser closer;
};

inline HostLog& hostLog() {
    static HostLog log;
    return log;
}

inline HostCloser& hostCloser() { return hostLog().closer; }

inline void clearHostCalls() { hostLog().calls.clear(); }

inline VstIntPtr VSTCALLBACK recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                           float opt) {
    HostLog& log = hostLog();
    log.calls.push_back({opcode, index, value, opt});
    const VstIntPtr answer = opcode == audioMasterVersion ? 2400 : log.answer;
    HostCloser& c = log.closer;
    if (opcode == c.trigger && c.target && !c.closed) {
        c.closed = true;
        c.target->dispatcher(c.target, c.request, 0, 0, nullptr, 0.0f);
        c.callsAtClose = log.calls.size();
    }
    return answer;
}

// The calls logged from position from on, leaving out those of the given opcodes.
inline std::vector<HostCall> hostCallsWithout(std::initializer_list<VstInt32> leftOut, std::size_t from = 0) {
    const std::vector<HostCall>& calls = hostLog().calls;
    std::vector<HostCall> out;
    for (std::size_t i = from; i < calls.size(); ++i)
        if (std::find(leftOut.begin(), leftOut.end(), calls[i].opcode) == leftOut.end()) out.push_back(calls[i]);
    return out;
}

// Every logged call of one opcode.
inline std::vector<HostCall> callsOf(VstInt32 opcode) {
    std::vector<HostCall> out;
    for (const HostCall& c : hostLog().calls)
        if (c.opcode == opcode) out.push_back(c);
    return out;
}
