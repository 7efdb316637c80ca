// Turns the plain XML source of a runtime file into the enciphered document that the library reads.

#include <cstdlib>
#include <iostream>

#include "foundation/storage/FileUtilities.h"
#include "foundation/storage/TreeFile.h"

int main(int argc, char** argv) {
  using namespace quiltmere;
  if (argc != 3) {
    std::cerr << "usage: quiltmere-encipher SOURCE.xml TARGET\n";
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
