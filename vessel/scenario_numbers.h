// The numbers of the vessel's scenario lines, read as the C library's sscanf reads them with the
// formats "%d" and "%d%lf": the same values assigned, in the same cases, and the same count
// returned (EOF included). A line of plain decimal numbers, which is what the vessel writes, is
// read here at a fraction of sscanf's cost; any other text goes to sscanf itself.
#pragma once

namespace vek2_scenario {

/// `std::sscanf(text, "%d", &status)`.
int scan_int(const char* text, int& status);
/// `std::sscanf(text, "%d%lf", &status, &proc)`.
int scan_int_double(const char* text, int& status, double& proc);

}  // namespace vek2_scenario
