#pragma once

#include "engine/core/AsyncOperation.h"

namespace Engine {

class WebRequest;

// The operation WebRequest::Send returns: done when the request has ended, whatever the outcome.
// A routine waits for it with `co_await request.Send();`. It belongs to its request.
class WebRequestOperation : public AsyncOperation {
public:
    bool IsDone() const override;
    float Progress() const override;

    WebRequest& Request() const { return m_request; }

private:
    friend class WebRequest;
    friend class WebRequestDriver;

    explicit WebRequestOperation(WebRequest& request) : m_request(request) {}
    void Complete() { RaiseCompleted(); }

    WebRequest& m_request;
};

}  // namespace Engine
