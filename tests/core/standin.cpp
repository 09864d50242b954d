// A stand-in for the programs the system starts: writes its arguments (each followed by a NUL
// byte) to $BV_STANDIN_OUT and its process id to $BV_STANDIN_PID, optionally sleeps
// ($BV_STANDIN_SLEEP ms) or crashes ($BV_STANDIN_CRASH), and exits with $BV_STANDIN_EXIT.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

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
    if (std::getenv("BV_STANDIN_CRASH"))
        std::abort();
    const char *code = std::getenv("BV_STANDIN_EXIT");
    return code ? std::atoi(code) : 0;
}
