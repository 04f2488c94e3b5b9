// One check of the monitoring service over an existing folder tree, as the service runs it:
// first against a missing snapshot (list, sort, compare, store the new snapshot), then against
// the stored one (the steady state, nothing changed). Prints the milliseconds of both and the
// peak memory of the process.
//   quarvis_check_once TREE WORKDIR
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "LoadFunctions.h"
#include "QuarvisServiceUnit.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Peak resident set of this process in KiB, from the kernel's status page.
long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

template <typename Work>
double Milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quarvis_check_once TREE WORKDIR\n";
        return 2;
    }
    const fs::path tree = fs::absolute(argv[1]);
    const fs::path work = fs::absolute(argv[2]);
    const fs::path snapshot = work / "db" / "snapshot.txt";
    fs::remove(snapshot);
    fs::create_directories(snapshot.parent_path());
    WriteText(work / "hklm.reg",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\brevon\\Quarvis Service for Antivirus]\n"
              "\"InstallDir\"=\"" +
                  work.string() + "\"\n\"LogDir\"=\"" + work.string() + "\"\n\"Database\"=\"" +
                  snapshot.string() + "\"\n");
    WriteText(work / "ServiceQuarvis.ini", "[General]\nQPath=" + tree.string() + "\n");
    setenv("QUARVIS_HKLM", (work / "hklm.reg").c_str(), 1);
    ReadInstallPaths();

    TServiceQuarvis service;
    bool firstEqual = true;
    const double first = Milliseconds([&] {
        firstEqual = service.CompareQuarantine();
        service.StoreNewSnapshot();
    });
    bool steadyEqual = false;
    const double steady = Milliseconds([&] { steadyEqual = service.CompareQuarantine(); });
    if (firstEqual != fs::is_empty(tree) || !steadyEqual) {
        std::cerr << "unexpected comparison result\n";
        return 1;
    }
    std::cout << "first_ms " << first << "\nsteady_ms " << steady << "\npeak_kib "
              << PeakKilobytes() << "\n";
    return 0;
}
