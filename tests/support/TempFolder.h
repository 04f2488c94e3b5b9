// A fresh folder below the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("quarvis-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }
    // The path of name inside the folder, as the UTF-8 text the platform layer takes.
    std::string File(const std::string& name) const {
        const auto text = (path_ / name).u8string();
        return std::string(text.begin(), text.end());
    }
    void Write(const std::string& name, const std::string& bytes) const {
        WriteFile(path_ / name, bytes);
    }
    std::string Read(const std::string& name) const { return ReadFile(path_ / name); }

    // Writes the file anew, making its folders first.
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file's bytes; empty when it cannot be read.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::string bytes;
        char buffer[4096];
        while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
            bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        }
        return bytes;
    }

  private:
    std::filesystem::path path_;
};
