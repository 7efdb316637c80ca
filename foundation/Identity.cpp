/*
 * Makes random UUIDs, and a fixed identity for the computer by hashing a text report of its
 * installation id and processor models.
 */
#include "foundation/Identity.h"

#include "foundation/Digest.h"
#include "foundation/platform/Host.h"
#include "foundation/text/Text.h"

namespace quiltmere {
namespace {

constexpr std::size_t kUuidBytes = 16;
constexpr char kIdentitySuffix[] = "_quiltmere_machine";

std::string hardwareReport() {
  const auto labelled = [](const char* label, const std::string& value) {
    return value.empty() ? value : label + value;
  };
  std::string report = " operating system:" + labelled(" InstallID:", getInstallationId());
  // These labels carry no value but are hashed with the rest: changing one changes every
  // computer's identity.
  report += " system disk:";
  report += " processors:";
  int device = 0;
  for (const std::string& model : getProcessorModels()) {
    report += concat(" Device:", "CPU", device++, labelled(" Name:", model));
  }
  return report + " MotherBoard:";
}

}  // namespace

std::string makeUuid() {
  std::string bytes = getRandomBytes(kUuidBytes);
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text = toHex(bytes);
  // Each position counts the dashes already inserted, so the order must stay ascending; 32 digits
  // become 36 characters.
  for (const std::size_t position : {8, 13, 18, 23}) text.insert(position, 1, '-');
  return text;
}

std::string getMachineID() {
  // The hardware is read on the first call only; later calls return the kept text.
  static const std::string identity = machineIdFromReport(hardwareReport());
  return identity;
}

std::string machineIdFromReport(std::string_view report) {
  std::string text;
  // Goes from the last byte to the first: "AB" gives "4241", and a byte 0xC3 gives "ffffffc3".
  for (auto byte = report.rbegin(); byte != report.rend(); ++byte) {
    // Bytes from 0x80 up are sign-extended, and so take eight digits.
    text += formatString("%02x", static_cast<unsigned>(static_cast<signed char>(*byte)));
  }
  text += kIdentitySuffix;
  return md5_hex(text.data(), text.size());
}

}  // namespace quiltmere
