#pragma once

/// Marks a class or function as part of the shared library's interface; all else is hidden.
#define QUILTMERE_API __attribute__((visibility("default")))
