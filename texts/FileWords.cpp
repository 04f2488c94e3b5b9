#include "texts/file_words.h"

std::string_view Words(FileWords id) {
    switch (id) {
        case FileWords::CannotWrite:
            return "In %1 kann nicht geschrieben werden";
        case FileWords::CannotWriteReason:
            return "In %1 kann nicht geschrieben werden: %2";
    }
    return {};
}
