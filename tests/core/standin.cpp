// A stand-in for the programs the system starts: writes its arguments (each followed by a NUL
// byte) to $BV_STANDIN_OUT and its process id to $BV_STANDIN_PID, optionally sleeps
// ($BV_STANDIN_SLEEP ms), is held until the file $BV_STANDIN_HOLD appears, crashes
// ($BV_STANDIN_CRASH), and exits with $BV_STANDIN_EXIT.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Waits for the test to release it by making `file`. A test that ended without doing so has
// removed the file's folder, and a minute is the most it waits: it never outlives its test.
void holdUntil(const std::string &file)
{
    const std::string::size_type slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const auto cap = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!exists(file) && exists(folder) && std::chrono::steady_clock::now() < cap)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *out = std::getenv("BV_STANDIN_OUT")) {
        const std::string tmp = std::string(out) + ".part";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            for (int i = 1; i < argc; ++i) {
                f << argv[i];
                f.put('\0');
            }
        }
        std::rename(tmp.c_str(), out);
    }
    if (const char *pid = std::getenv("BV_STANDIN_PID")) {
        const std::string tmp = std::string(pid) + ".part";
        std::ofstream(tmp, std::ios::trunc) << getpid();
        std::rename(tmp.c_str(), pid);
    }
    if (const char *ms = std::getenv("BV_STANDIN_SLEEP"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    if (const char *hold = std::getenv("BV_STANDIN_HOLD"))
        holdUntil(hold);
    if (std::getenv("BV_STANDIN_CRASH"))
        std::abort();
    const char *code = std::getenv("BV_STANDIN_EXIT");
    return code ? std::atoi(code) : 0;
}
