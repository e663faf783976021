/*
 * Writes a short text report when the process receives a fatal signal, then lets that signal end
 * it. Init does the work that needs allocation or formatting of the version text and leaves the
 * results in g_state; HandleCrash later reads them, using fixed buffers and direct descriptor
 * writes. The handlers are installed last, after the folder, header and alternate stack have been
 * set up.
 */
#include "engine/host/CrashReporter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

// SignalName lists the same signals; one added here only would be reported as "signal".
constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr int kMaxFrames = 64;

// Everything the handler reads, prepared in Init.
struct CrashState {
    // Reports are created relative to this descriptor, so the handler needs no path; -1 means no
    // folder is open.
    int directoryFd = -1;
    char header[512] = {};  // "version: ...\n"
    std::size_t headerLength = 0;
    // Read by ReportDirectory only; the handler does not touch this string.
    std::string directory;
    bool installed = false;
};

CrashState g_state;
// Set once and not cleared, so a different fatal signal raised while the report is being written
// skips straight to the default action.
volatile sig_atomic_t g_handling = 0;
alignas(16) char g_altStack[kAltStackSize];

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

// Async-signal-safe text building: no allocation, no locale, no stdio.
struct Buffer {
    char data[256];
    std::size_t length = 0;
    void Add(const char* text)
    {
        // Text beyond the 256 bytes is dropped silently, and no terminator is added; users go by
        // length.
        while (*text != '\0' && length < sizeof(data)) {
            data[length++] = *text++;
        }
    }
    void AddNumber(long long value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic keeps the smallest long long from overflowing.
        unsigned long long magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        // Digits come out lowest first and are copied back in reverse. AddNumber(7, 2) collects
        // '7', pads with '0' and writes "07". The loop runs at least once, so 0 gives "0".
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < 24);
        while (count < minDigits && count < 24) {
            digits[count++] = '0';
        }
        if (negative && length < sizeof(data)) {
            data[length++] = '-';
        }
        while (count > 0 && length < sizeof(data)) {
            data[length++] = digits[--count];
        }
    }
};

void WriteAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        // An interrupted write is retried, and a short one continues from where it stopped; other
        // failures give up, leaving the report cut off.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian), without the C library's
// time-zone code, which is not safe in a signal handler.
void CivilFromDays(long long days, long long& year, int& month, int& day)
{
    // Shifts the origin to 0000-03-01, so that years start in March and a leap day falls at the
    // end. Day 0 becomes 719468: era 4, year 369 of the era, day 306 of the year, month index 10,
    // which gives 1970-01-01.
    days += 719468;
    // Rounds down for negative counts, where plain division would round towards zero; dayOfEra
    // thus stays within 0 to 146096.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the March-based year before, hence the added 1.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void AddStamp(Buffer& buffer, std::time_t now, bool forFileName)
{
    long long year = 0;
    int month = 0;
    int day = 0;
    const long long seconds = static_cast<long long>(now);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Before 1970 the remainder is negative: -1 second becomes day -1 with 86399 seconds,
    // 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days, year, month, day);
    // Second 0 gives "19700101-000000" for a file name and "1970-01-01 00:00:00 UTC" for the
    // report.
    buffer.AddNumber(year, 4);
    if (!forFileName)
        buffer.Add("-");
    buffer.AddNumber(month, 2);
    if (!forFileName)
        buffer.Add("-");
    buffer.AddNumber(day, 2);
    buffer.Add(forFileName ? "-" : " ");
    buffer.AddNumber(rest / 3600, 2);
    if (!forFileName)
        buffer.Add(":");
    buffer.AddNumber(rest / 60 % 60, 2);
    if (!forFileName)
        buffer.Add(":");
    buffer.AddNumber(rest % 60, 2);
    if (!forFileName)
        buffer.Add(" UTC");
}

int OpenReport(std::time_t now)
{
    // Tries the plain name, then "-1" to "-99", for crashes within the same second.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Buffer name;
        AddStamp(name, now, true);
        if (attempt > 0) {
            name.Add("-");
            name.AddNumber(attempt);
        }
        name.Add(".txt");
        // Keeps one byte for the terminator that openat needs.
        if (name.length >= sizeof(name.data)) {
            return -1;
        }
        name.data[name.length] = '\0';
        // O_EXCL makes an existing name fail with EEXIST instead of overwriting an earlier report;
        // any other error would hit the next name too, so it ends the search.
        const int fd = openat(g_state.directoryFd, name.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void HandleCrash(int signal, siginfo_t* info, void* /*context*/)
{
    if (g_handling == 0) {
        g_handling = 1;
        const std::time_t now = std::time(nullptr);
        const int fd = g_state.directoryFd >= 0 ? OpenReport(now) : -1;
        if (fd >= 0) {
            Buffer head;
            head.Add("crash report\nsignal: ");
            head.AddNumber(signal);
            head.Add(" (");
            head.Add(SignalName(signal));
            head.Add(")\n");
            // Only for these two signals is si_addr the memory address whose access failed. It is
            // printed in decimal, unlike the hexadecimal backtrace.
            if (info != nullptr && (signal == SIGSEGV || signal == SIGBUS)) {
                head.Add("fault address: ");
                head.AddNumber(static_cast<long long>(reinterpret_cast<std::uintptr_t>(info->si_addr)));
                head.Add("\n");
            }
            head.Add("time: ");
            AddStamp(head, now, false);
            head.Add("\npid: ");
            head.AddNumber(getpid());
            head.Add("\n");
            WriteAll(fd, head.data, head.length);
            WriteAll(fd, g_state.header, g_state.headerLength);
            WriteAll(fd, "backtrace:\n", 11);
            void* frames[kMaxFrames];
            const int count = backtrace(frames, kMaxFrames);
            // Writes straight to the descriptor; backtrace_symbols would allocate, which can
            // deadlock if the crash happened inside malloc.
            backtrace_symbols_fd(frames, count, fd);
            fsync(fd);
            close(fd);
        }
    }
    // The default action, so the process ends as the signal meant (and a core dump still happens).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and ends the
    // process when the handler returns.
    raise(signal);
}

}  // namespace

bool CrashReporter::Init(const std::string& persistentDir, const std::string& versionText)
{
    const std::filesystem::path folder = std::filesystem::path(persistentDir.empty() ? "." : persistentDir) / "crash";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The error from create_directories is not examined: this open decides, and O_DIRECTORY
    // rejects a plain file of that name. On failure g_state is untouched, so an earlier Init stays
    // in effect.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ConsoleLog::Error("crash reports: the folder {0} cannot be used ({1}); no crash handler installed",
                          folder.string(), std::string(std::strerror(errno)));
        return false;
    }
    const std::string version = versionText.empty() ? Application::Version() : versionText;
    const std::string header = "version: " + version + "\n";
    const int previous = g_state.directoryFd;
    // A longer header is cut to 511 bytes; headerLength, not a terminator, marks its end.
    std::size_t length = header.size() < sizeof(g_state.header) ? header.size() : sizeof(g_state.header) - 1;
    std::memcpy(g_state.header, header.data(), length);
    g_state.headerLength = length;
    g_state.directoryFd = fd;
    g_state.directory = folder.string();
    // Closed only after the new descriptor is in place, so a crash during a second Init does not
    // find a closed one.
    if (previous >= 0) {
        close(previous);
    }

    // backtrace loads its unwinder on first use; doing that here keeps the handler from loading
    // a library while the process is in a broken state.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof(g_altStack);
    altStack.ss_flags = 0;
    // Not fatal: the handlers are still installed and then run on the ordinary stack.
    if (sigaltstack(&altStack, nullptr) != 0) {
        ConsoleLog::Warning("crash reports: no alternate signal stack ({0}); a stack overflow cannot be reported",
                            std::string(std::strerror(errno)));
    }
    struct sigaction action {};
    action.sa_sigaction = &HandleCrash;
    // SA_SIGINFO supplies the fault address; SA_ONSTACK selects the alternate stack, without which
    // an overflowed stack leaves the handler no room to run.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        sigaction(signal, &action, nullptr);
    }
    g_state.installed = true;
    return true;
}

bool CrashReporter::IsInstalled()
{
    return g_state.installed;
}

std::string CrashReporter::ReportDirectory()
{
    return g_state.directory;
}

}  // namespace Engine
