#include <typeinfo>

#include <quiltmereSDK/SmartReferenced.h>

#include "General/Common/Referenced.h"

namespace quiltmereSDK {

SmartReferenced::SmartReferenced() = default;

SmartReferenced::SmartReferenced(const SmartReferenced&) {}

SmartReferenced& SmartReferenced::operator=(const SmartReferenced&) { return *this; }

SmartReferenced::~SmartReferenced() {
  quiltmere::warnIfStillReferenced(this, typeid(this).name(), count_);
}

int SmartReferenced::ref() const { return ++count_; }

int SmartReferenced::unref() const {
  const int remaining = --count_;
  if (remaining == 0) delete this;
  return remaining;
}

int SmartReferenced::unref_nodelete() const { return --count_; }

int SmartReferenced::referenceCount() const { return count_; }

}  // namespace quiltmereSDK
