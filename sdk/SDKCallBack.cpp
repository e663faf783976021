/*
 * Turns the text results of Omnigate calls into log lines and a few actions, and decodes Base64
 * text in a named encoding. OnCallBack logs the masked result, checks its nesting, parses it and
 * then, for the platform module alone, picks a branch by function name; the branches share helpers
 * that read the code, data and message members. DecodeBase64 is a separate path: FromBase64 yields
 * raw bytes and ToUtf8 converts them through iconv. No state is kept between calls.
 */
#include "sdk/SDKCallBack.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <iconv.h>
#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"
#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/host/CredentialMask.h"
#include "sdk/OmnigateConstants.h"
#include "sdk/OmnigatePlatform.h"

namespace OmnigateV4 {

namespace {

using Json = nlohmann::json;

// Gives a Base64 digit its six-bit value: 'A' is 0, 'a' is 26, '0' is 52. The -1 for other
// characters also covers '=', which is how padding in the middle of the text gets refused.
int SextetOf(char character)
{
    if (character >= 'A' && character <= 'Z') {
        return character - 'A';
    }
    if (character >= 'a' && character <= 'z') {
        return character - 'a' + 26;
    }
    if (character >= '0' && character <= '9') {
        return character - '0' + 52;
    }
    if (character == '+') {
        return 62;
    }
    if (character == '/') {
        return 63;
    }
    return -1;
}

// Standard Base64: white space is skipped, the length must be a multiple of four, and at most two
// '=' may stand, only at the end.
std::vector<unsigned char> FromBase64(std::string_view text)
{
    static const std::invalid_argument invalid("The input is not a valid Base-64 string.");
    std::string digits;
    for (char character : text) {
        if (character != ' ' && character != '\t' && character != '\r' && character != '\n') {
            digits += character;
        }
    }
    // White space is already gone here, so line breaks don't count towards the length. Text whose
    // padding was left off fails at this point, while empty text passes and yields no bytes.
    if (digits.size() % 4 != 0) {
        throw invalid;
    }
    std::size_t padding = 0;
    // Counting goes up to three, one more than is allowed, so that "A===" is seen to have too many
    // and is refused below.
    while (padding < digits.size() && padding < 3 && digits[digits.size() - 1 - padding] == '=') {
        ++padding;
    }
    if (padding > 2) {
        throw invalid;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(digits.size() / 4 * 3);
    std::uint32_t group = 0;
    const std::size_t end = digits.size() - padding;
    for (std::size_t index = 0; index < end; ++index) {
        const int sextet = SextetOf(digits[index]);
        if (sextet < 0) {
            throw invalid;
        }
        // Four digits collect into 24 bits and leave as three bytes. For "1tDO" the values 53, 45,
        // 3 and 14 give D6 D0 CE.
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (index % 4 == 3) {
            bytes.push_back(static_cast<unsigned char>(group >> 16));
            bytes.push_back(static_cast<unsigned char>(group >> 8));
            bytes.push_back(static_cast<unsigned char>(group));
            group = 0;
        }
    }
    // The last group is short by the padded digits. One '=' leaves 18 bits, of which the top 16
    // make two bytes; two leave 12 bits, of which the top 8 make one. In "1tDOxA==" the digits 'x'
    // (49) and 'A' (0) give C4. The spare low bits are dropped without a check.
    if (padding == 1) {
        bytes.push_back(static_cast<unsigned char>(group >> 10));
        bytes.push_back(static_cast<unsigned char>(group >> 2));
    } else if (padding == 2) {
        bytes.push_back(static_cast<unsigned char>(group >> 4));
    }
    return bytes;
}

// Translates an encoding name into one for iconv. Upper-casing first makes "utf8" and "UTF8" match
// alike, and names without a special case pass through in upper case.
std::string ConverterName(std::string_view encoding)
{
    std::string upper;
    for (char character : encoding) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char can hold.
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    }
    if (upper == "UTF8") {
        return "UTF-8";
    }
    if (upper == "UNICODE") {
        // Naming the little-endian form fixes the byte order instead of leaving it to the
        // converter.
        return "UTF-16LE";
    }
    return upper;
}

// The bytes as UTF-8, or absent when the encoding is unknown or the bytes are not text in it.
std::optional<std::string> ToUtf8(const std::vector<unsigned char>& bytes, std::string_view encoding)
{
    if (encoding.empty()) {
        return std::nullopt;
    }
    iconv_t converter = iconv_open("UTF-8", ConverterName(encoding).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::vector<char> input(bytes.begin(), bytes.end());
    // The whole conversion is done in one call, so the buffer must be large enough at once:
    // running out of room makes iconv fail, and that is treated like unreadable text.
    std::string output(bytes.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // iconv moves both pointers and lowers both counts as it works, so outLeft later tells how
    // much of the buffer was used.
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    // Success needs no error and no input left over. The second call, without input, writes out
    // what a stateful encoding still holds back; && keeps it from running after a failure.
    const bool complete = converted != static_cast<std::size_t>(-1) && inLeft == 0 &&
                          iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!complete) {
        return std::nullopt;
    }
    // Cuts off the unused tail. Four GB2312 bytes for two Chinese characters get a buffer of 32;
    // six bytes are written, so 26 are left and the size becomes 6.
    output.resize(output.size() - outLeft);
    return output;
}

// A result without a 32-bit integer "code" is one the handler cannot read: it throws, and the
// dispatcher reports the message as undeliverable.
std::int32_t CodeOf(const Json& document)
{
    const Json& code = document.at("code");
    if (!code.is_number_integer()) {
        throw std::runtime_error("member \"code\" is not an integer");
    }
    // The comparison uses the type the number is stored in. Read as signed, 18446744073709551615
    // would turn into -1 and pass the range test.
    if (code.is_number_unsigned() ? code.get<std::uint64_t>() > 0x7FFFFFFFULL
                                  : (code.get<std::int64_t>() < INT32_MIN || code.get<std::int64_t>() > INT32_MAX)) {
        throw std::runtime_error("member \"code\" is out of range");
    }
    return static_cast<std::int32_t>(code.get<std::int64_t>());
}

// The value serialised as the handler does before handing it on; nothing here uses it further.
void SerialiseData(const Json& document)
{
    const auto data = document.find("data");
    static_cast<void>(data == document.end() ? std::string() : data->dump());
}

// Reads a member for logging without failing on it: absent or null gives empty text, a string
// comes back without its quotes, and other values come back as JSON, so the number 42 gives "42".
std::string TextOf(const Json& document, const char* member)
{
    const auto found = document.find(member);
    if (found == document.end() || found->is_null()) {
        return std::string();
    }
    return found->is_string() ? found->get<std::string>() : found->dump();
}

}  // namespace

void SDKCallBack::OnCallBack(const std::string& moduleName, const std::string& funcName, const std::string& result)
{
    // Logging comes before the checks, so a result that is then refused still appears in the log.
    Engine::ConsoleLog::Warning("SDKCallBack OnCallBack moduleName:{0}, funcName:{1}, result:{2}", moduleName, funcName,
                                Engine::CredentialMask::Mask(result));
    // The depth is checked on the raw text, before a document is built from it.
    if (!CSLib::Utility::JsonNesting::Within(result)) {
        throw std::runtime_error("the result is not valid JSON: " + CSLib::Utility::JsonNesting::TooDeepText());
    }
    const Json document = Json::parse(result);
    // Parsing has already happened, so malformed text throws for other modules too, although their
    // results are not used further.
    if (moduleName != OmnigatePlatform::MODULE_NAME) {
        return;
    }
    if (funcName == OmnigatePlatform::FUNC_INIT) {
        Engine::ConsoleLog::Info("---------------Omnigate initCallBack ---------------------");
        // The value is not used; the call is made for its exception when the code is missing or
        // unusable.
        CodeOf(document);
    } else if (funcName == OmnigatePlatform::FUNC_LOGIN) {
        Engine::ConsoleLog::Info("---------------Omnigate loginCallBack ---------------------");
        const std::int32_t code = CodeOf(document);
        Engine::ConsoleLog::Info("login callback, code = {0}", code);
        if (code == OmnigateConstants::SUCCESS) {
            // Data is read only after the code has been accepted as a success. Failure codes other
            // than the two cancellations leave just the log line above.
            SerialiseData(document);
        } else if (code == kLoginCancelled || code == kLoginCancelledByUser) {
            Engine::ConsoleLog::Info("Omnigate login cancel!, call OnOmnigateLoginError");
        }
    } else if (funcName == OmnigatePlatform::FUNC_LOGOUT) {
        Engine::ConsoleLog::Info("---------------Omnigate logoutCallBack ---------------------");
        CodeOf(document);
    } else if (funcName == OmnigatePlatform::FUNC_PAY_ORDER_ID) {
        Engine::ConsoleLog::Info("---------------Omnigate getOrderIdCallBack ---------------------");
        if (CodeOf(document) == OmnigateConstants::SUCCESS) {
            SerialiseData(document);
        } else {
            Engine::ConsoleLog::Info(std::string("get orderId failed :") +
                                     Engine::CredentialMask::Mask(TextOf(document, "msg")));
        }
    } else if (funcName == OmnigatePlatform::FUNC_PAY) {
        Engine::ConsoleLog::Info("---------------Omnigate payCallBack ---------------------");
        CodeOf(document);
    } else if (funcName == OmnigatePlatform::FUNC_EXIT) {
        Engine::ConsoleLog::Info("---------------Omnigate exitCallBack ---------------------");
        // Other valid codes leave the application running.
        if (CodeOf(document) == OmnigateConstants::SUCCESS) {
            Engine::Application::Quit();
        }
    } else if (funcName == OmnigatePlatform::FUNC_ACCOUNT_INFO) {
        Engine::ConsoleLog::Info("---------------Omnigate accountinfo CallBack ---------------------");
        CodeOf(document);
        SerialiseData(document);
    }
}

void SDKCallBack::OnException(std::int32_t code, const std::string& msg)
{
    Engine::ConsoleLog::Info("SDKCallBack OnException code:{0}, msg:{1}", code, Engine::CredentialMask::Mask(msg));
}

std::string SDKCallBack::DecodeBase64(const std::string& code_type, const std::string& code)
{
    // The two kinds of failure differ: bad Base64 throws from here, while an unknown encoding or
    // undecodable bytes make the function return its input.
    const std::vector<unsigned char> bytes = FromBase64(code);
    std::optional<std::string> text = ToUtf8(bytes, code_type);
    return text ? *std::move(text) : code;
}

}  // namespace OmnigateV4
