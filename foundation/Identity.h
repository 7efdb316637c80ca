#pragma once

#include <string>
#include <string_view>

namespace quiltmere {

/// A random version-4 UUID: 36 lower-case characters. Throws when the system has no randomness.
std::string makeUuid();

/// 32 lower-case hexadecimal digits that are the same for every process on this computer.
std::string getMachineID();

/// The identity of the computer that gave this hardware report. Every program that shares a job
/// queue must derive it the same way.
std::string machineIdFromReport(std::string_view report);

}  // namespace quiltmere
