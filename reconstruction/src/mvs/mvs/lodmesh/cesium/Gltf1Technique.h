#pragma once

#include <string_view>
#include <vector>

namespace quiltmere::mvs {

/// How glTF 1.0 draws a part. The shaders know each parameter by its name after "a_" or "u_".
struct Gltf1Technique {
  struct Parameter {
    enum class Use { Attribute, Uniform };

    Use use;
    std::string_view name;
    /// Empty for a parameter that the material sets.
    std::string_view semantic;
    int type;
  };

  static const Gltf1Technique& Textured();
  static const Gltf1Technique& Untextured();

  std::vector<Parameter> parameters;
  std::string_view vertexShader;
  std::string_view fragmentShader;
};

}  // namespace quiltmere::mvs
