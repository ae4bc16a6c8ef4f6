// The pretend C64 Ultimate device as a program, for window tests: it prints
// "127.0.0.1:PORT" on a line of its own once it listens, answers the device
// information, the PRG run and the drive A mount, and records each request as
// one JSON line of LOG (method, path as sent, headers, body size) with the
// body kept beside it as LOG.<n>.bin (n counting from 1). It ends on SIGTERM
// or SIGINT, or when its standard input is a pipe whose writer has gone.
//
//   fake-ultimate --log LOG [--password PW] [--product NAME] [--firmware VER]
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "fake_ultimate.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

// true once the writer of a piped standard input has gone
bool inputClosed(bool piped) {
    if (!piped) return false;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0) return false;
    char byte;
    return (fd.revents & (POLLHUP | POLLERR)) != 0 || ::read(STDIN_FILENO, &byte, 1) <= 0;
}

void record(const std::string& log, std::size_t number, const fake_ultimate::Request& request) {
    const std::string bodyFile = log + "." + std::to_string(number) + ".bin";
    std::ofstream(bodyFile, std::ios::binary) << request.body;
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : request.headers) headers.push_back({name, value});
    const nlohmann::json line = {{"method", request.method},
                                 {"path", request.path},
                                 {"headers", headers},
                                 {"bodySize", request.body.size()},
                                 {"bodyFile", bodyFile}};
    std::ofstream(log, std::ios::app)
        << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string log;
    std::string password;
    std::string product = "Ultimate 64 Elite";
    std::string firmware = "3.12";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--log") {
            log = value;
        } else if (option == "--password") {
            password = value;
        } else if (option == "--product") {
            product = value;
        } else if (option == "--firmware") {
            firmware = value;
        } else {
            std::cerr << "fake-ultimate: unknown option " << option << "\n";
            return 2;
        }
    }
    if (log.empty()) {
        std::cerr << "usage: fake-ultimate --log LOG [--password PW] [--product NAME] "
                     "[--firmware VER]\n";
        return 2;
    }
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);
    struct stat input {};
    const bool piped = ::fstat(STDIN_FILENO, &input) == 0 && S_ISFIFO(input.st_mode);

    fake_ultimate::Device device;
    // the answers' shapes are the device's: its information names the firmware
    // "firmware_version", and an uploaded image whose type the request does not
    // name is refused, since the upload's file name has no extension to tell it
    const nlohmann::json info = {
        {"product", product}, {"firmware_version", firmware}, {"errors", nlohmann::json::array()}};
    device.route("GET", "/v1/info", {200, info.dump()});
    device.route("POST", "/v1/runners:run_prg", {200, R"({"errors":[]})"});
    device.route("POST", "/v1/drives/a:mount?type=d64", {200, R"({"errors":[]})"});
    device.route("POST", "/v1/drives/a:mount", {400, R"({"errors":["Invalid Type ''"]})"});
    if (!password.empty()) device.requirePassword(password);
    std::cout << device.host() << std::endl;

    std::size_t written = 0;
    while (!stopRequested && !inputClosed(piped)) {
        device.waitForRequests(written + 1, std::chrono::milliseconds(100));
        const auto requests = device.requests();
        for (; written < requests.size(); ++written) record(log, written + 1, requests[written]);
    }
    return 0;
}
