// A test-only stand-in for the system's file calls, loaded into a program with LD_PRELOAD:
// QUORVALEN_FAULT="CALL:N:ACTION" makes the Nth call of CALL (write to a file other than
// the standard streams, fsync, link, rename) either kill the process with SIGKILL before
// it happens ("kill"), as a power cut or the OOM killer would, or fail with that error
// ("ENOSPC", "EIO", "EDQUOT"), as a full disk would, or, for link and rename, first put a
// file of another program at the name the call is to make ("occupy"), as a program that
// creates it between a check and the write would. Every other call passes through.
// The shipped programs carry none of this.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Fault {
    std::string call;
    long at = 0;
    std::string action;
};

struct NamedError {
    const char* name;
    int value;
};

constexpr NamedError ERRORS[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES}};

// The fault asked for now; the counts start again whenever the variable changes, so that
// an in-process test can ask for one fault after another.
struct Plan {
    std::string seen;
    Fault fault;
    long calls = 0;
};

Plan& plan() {
    static Plan p;
    return p;
}

void readPlan() {
    const char* value = std::getenv("QUORVALEN_FAULT");
    const std::string text = value ? value : "";
    Plan& p = plan();
    if (text == p.seen) return;
    p = Plan{text, {}, 0};
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) return;
    p.fault = {text.substr(0, first), std::atol(text.substr(first + 1, second - first - 1).c_str()), text.substr(second + 1)};
}

void occupy(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return;
    static const char TEXT[] = "another program's\n";
    if (::write(fd, TEXT, sizeof TEXT - 1) < 0) std::abort();
    close(fd);
}

// True when this call is to fail (errno set); never returns when it is to be killed.
bool strikes(const char* call, const char* to = nullptr) {
    readPlan();
    Plan& p = plan();
    if (p.fault.call != call || ++p.calls != p.fault.at) return false;
    if (p.fault.action == "kill") raise(SIGKILL);
    if (p.fault.action == "occupy" && to != nullptr) occupy(to);
    for (const NamedError& e : ERRORS) {
        if (p.fault.action == e.name) {
            errno = e.value;
            return true;
        }
    }
    return false;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2 && strikes("write")) return -1;
    return real(fd, data, size);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (strikes("fsync")) return -1;
    return real(fd);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (strikes("link", to)) return -1;
    return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("link");
    if (strikes("link", to)) return -1;
    return real(from, to);
}

int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if (strikes("rename", to)) return -1;
    return real(from, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (strikes("rename", to)) return -1;
    return real(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"
