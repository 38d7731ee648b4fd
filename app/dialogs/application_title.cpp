/*
 * Narrows a view of the path step by step, then copies what is left and lower-cases its ASCII
 * letters in place.
 */
#include "dialogs/application_title.h"

namespace quenmar {

std::string ApplicationTitle(std::string_view ProgramPath) {
    std::string_view name = ProgramPath;
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
        name = name.substr(slash + 1);
    }
    // With the folder already gone, a dot in it cannot cut the name: "/opt/v1.2/MyApp.bin" leaves
    // "MyApp", which becomes "Myapp". Without a dot the whole name stays.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

}  // namespace quenmar
