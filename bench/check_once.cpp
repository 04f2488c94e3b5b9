// One check of the monitoring service over an existing folder tree, as the service runs it, in
// process CPU time: first against a missing snapshot (list, sort, store the new snapshot), then
// the steady check (nothing changed), then a check that finds one file added (and stores the
// snapshot). Steady and changed checks are the best of three. Prints the figures, the total
// bytes of the listed paths and the peak memory of the process.
//   quarvis_check_once TREE WORKDIR
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "LoadFunctions.h"
#include "QuarvisServiceUnit.h"
#include "RegistryFiles.h"
#include "SnapshotFile.h"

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

// CPU time (user and system) of the work in milliseconds.
template <typename Work>
double CpuMilliseconds(Work work) {
    const std::clock_t start = std::clock();
    work();
    return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

template <typename Work>
double BestOfThree(Work work) {
    double best = CpuMilliseconds(work);
    for (int round = 1; round < 3; ++round)
        best = std::min(best, CpuMilliseconds(work));
    return best;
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
    UseQuarvisRegistryFiles();
    setenv("QUARVIS_HKLM", (work / "hklm.reg").c_str(), 1);
    ReadInstallPaths();

    // A run cut short leaves its added file behind; the tree must be the generated one.
    const fs::path added = tree / "quarvis-bench-added.bin";
    fs::remove(added);
    TServiceQuarvis service;
    bool unexpected = false;
    auto checkAndStore = [&](bool expectEqual) {
        unexpected |= service.CompareQuarantine() != expectEqual;
        service.StoreNewSnapshot();
    };
    const double first = CpuMilliseconds([&] { checkAndStore(fs::is_empty(tree)); });
    const double steady = BestOfThree([&] { checkAndStore(true); });
    double changed = 0;
    for (int round = 0; round < 3; ++round) {
        WriteText(added, "");
        const double cost = CpuMilliseconds([&] { checkAndStore(false); });
        changed = round == 0 ? cost : std::min(changed, cost);
        fs::remove(added);
        checkAndStore(false);  // back to the tree as it was
    }
    if (unexpected) {
        std::cerr << "unexpected comparison result\n";
        return 1;
    }
    std::cout << "first_cpu_ms " << first << "\nsteady_cpu_ms " << steady << "\nchanged_cpu_ms "
              << changed << "\npath_bytes " << ReadSnapshot(snapshot.string()).TextBytes()
              << "\npeak_kib " << PeakKilobytes() << "\n";
    return 0;
}
