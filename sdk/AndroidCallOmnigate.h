#pragma once

#include <string>

#include "cslib/utility/CSingleton.h"

namespace OmnigateV4 {

// Dispatches the callback messages the Java side sends to the receiver object:
//   {"modulename": "platform", "methodname": "login", "result": "<result document as a JSON string>"}
// platform/init reaches the general handler only the first time (later ones are answered with
// setReceiveCallBack), platform/pay goes to the payment handler when there is one, everything
// else to the general handler. A message that cannot be dispatched (not JSON, a member missing,
// a handler that throws) becomes OnException(-100, "<raw text>:<reason>") of the general handler;
// without a handler messages are dropped.
//
//   AndroidCallOmnigate::getInstance().CallBack(text);   // OmnigateGObject does this
class AndroidCallOmnigate : public CSLib::Utility::CSingleton<AndroidCallOmnigate> {
public:
    static AndroidCallOmnigate& getInstance() { return Instance(); }

    // Set once the first init result has reached the general handler.
    bool isReceiveCallBack() const { return m_isReceiveCallBack; }

    void CallBack(const std::string& result);

    // Back to the start state: the next init result reaches the handler again (tests, restart).
    void Reset() { m_isReceiveCallBack = false; }

private:
    friend class CSLib::Utility::CSingleton<AndroidCallOmnigate>;
    AndroidCallOmnigate() = default;

    void Dispatch(const std::string& result);

    bool m_isReceiveCallBack = false;
};

}  // namespace OmnigateV4
