// Turns the plain XML source of a runtime file into the enciphered document that the library reads.

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"

int main(int argc, char** argv) {
  using namespace quiltmere;
  constexpr const char* kUsage = "usage: quiltmere-encipher SOURCE.xml TARGET\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return EXIT_SUCCESS;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return EXIT_FAILURE;
  }
  const Path source = argv[1];
  const Path target = argv[2];
  Tree document;
  const bool done = loadPropertyTree(source, document, Storage::Plain) &&
                    createParentDirectories(target) &&
                    savePropertyTreeByPartFile(document, target, Storage::Enciphered);
  return done ? EXIT_SUCCESS : EXIT_FAILURE;
}
