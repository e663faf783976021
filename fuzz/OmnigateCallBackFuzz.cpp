// Callback messages come from the host: dispatching any text must end in a handler call or in
// exactly one failure report, never in a crash; Base64 decoding answers or refuses every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "sdk/AndroidCallOmnigate.h"
#include "sdk/ICallBackManager.h"
#include "sdk/Omnigate.h"
#include "sdk/SDKCallBack.h"

namespace {

// The default handler's reading of results, counting what reaches it.
class CountingCallBack : public OmnigateV4::SDKCallBack {
public:
    void OnCallBack(const std::string& moduleName, const std::string& funcName, const std::string& result) override
    {
        ++calls;
        SDKCallBack::OnCallBack(moduleName, funcName, result);
    }
    void OnException(std::int32_t code, const std::string& msg) override
    {
        ++failures;
        if (code != -100) {
            std::abort();
        }
        SDKCallBack::OnException(code, msg);
    }
    int calls = 0;
    int failures = 0;
};

void Quiet(const std::string&, const std::string&, Engine::LogType) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(&Quiet));
        Engine::Application::SetPlatform(Engine::PlayerPlatform::LinuxPlayer);  // no host calls
        return true;
    }();
    static_cast<void>(ready);
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto handler = std::make_shared<CountingCallBack>();
    OmnigateV4::Omnigate::getInstance().Reset();
    OmnigateV4::AndroidCallOmnigate::getInstance().Reset();
    OmnigateV4::Omnigate::getInstance().Init("OmnigateGObject", handler);
    OmnigateV4::Omnigate::getInstance().InitPayCallBack(handler);
    OmnigateV4::AndroidCallOmnigate::getInstance().CallBack(text);
    if (handler->failures > 1 || handler->calls > 1) {
        std::abort();  // one message, at most one answer and one report (a handler that failed)
    }

    try {
        OmnigateV4::SDKCallBack::DecodeBase64(size % 2 == 0 ? "GB2312" : "UTF-8", text);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
