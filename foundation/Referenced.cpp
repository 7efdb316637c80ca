/*
 * Deletes reference-counted objects and prints a warning when references remain; the deletion goes
 * ahead regardless.
 */
#include "General/Common/Referenced.h"

#include <iostream>
#include <typeinfo>

namespace quiltmere {

Referenced::~Referenced() { warnIfStillReferenced(this, typeid(this).name(), referenceCount()); }

// The object must come from new, and nothing may touch it after this call.
void Referenced::Destroy() const noexcept { delete this; }

void warnIfStillReferenced(const void* object, const char* typeName, int count) {
  if (count <= 0) return;
  std::cout << "Warning: deleting still referenced object " << object << " of type '" << typeName
            << "'" << std::endl;
  std::cout << "         the final reference count was " << count << ", memory corruption possible."
            << std::endl;
}

}  // namespace quiltmere
