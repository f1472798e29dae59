#pragma once
// Fills printf-style "%s" templates without handing the template to printf:
// translations come from the host, and a stray conversion in one must not read
// arguments that are not there.
#include <string>
#include <vector>

namespace Velm::Engine {

// Each "%s" takes the next argument (nothing once they run out), "%%" is a
// percent sign, and every other "%" stands as written.
std::string fillTemplate(const std::string& format, const std::vector<std::string>& arguments);

} // namespace Velm::Engine
