/*
 * Holds two fixed recipes for drawing a part in glTF 1.0, one with a texture and one with a plain
 * colour and simple shading. Each joins two shader sources with a list of their parameters, and
 * the names in the list must match the names declared in the shaders after their prefix.
 */
#include "mvs/lodmesh/cesium/Gltf1Technique.h"

#include "mvs/lodmesh/cesium/GltfModel.h"

// Readers rely on the bytes of these shaders.

namespace quiltmere::mvs {
namespace {

using Use = Gltf1Technique::Parameter::Use;

constexpr std::string_view kTexturedVertexShader = R"(precision highp float;
attribute vec3 a_pos;
uniform mat4 u_mv;
uniform mat4 u_proj;
attribute vec2 a_texc;
varying vec2 v_texc;
void main(void) {
v_texc = a_texc;
gl_Position = u_proj * u_mv * vec4(a_pos, 1.0);
}
)";

constexpr std::string_view kTexturedFragmentShader = R"(precision highp float;
varying vec2 v_texc;
uniform sampler2D u_tex;
void main(void) {
gl_FragColor = texture2D(u_tex, v_texc);
}
)";

constexpr std::string_view kUntexturedVertexShader = R"(precision highp float;
attribute vec3 a_pos;
attribute vec3 a_n;
uniform mat4 u_mv;
uniform mat4 u_proj;
uniform mat3 u_nmx;
varying vec3 v_n;
void main(void) {
v_n = normalize(u_nmx * a_n);
gl_Position = u_proj * u_mv * vec4(a_pos, 1.0);
}
)";

// Brightness runs from 0.2 to 1: n.z of 1 gives 1, 0.5 gives 0.6, and 0 or less gives 0.2. The
// normal is normalised again because interpolation across a triangle can shorten it.
constexpr std::string_view kUntexturedFragmentShader = R"(precision highp float;
varying vec3 v_n;
uniform vec4 u_color;
void main(void) {
vec3 n = normalize(v_n);
gl_FragColor = vec4(u_color.rgb * (0.2 + 0.8 * max(n.z, 0.)), u_color.a);
}
)";

// Positions are relative to the model's centre, and this semantic asks for a model-view matrix
// that includes that centre.
constexpr Gltf1Technique::Parameter kModelView{Use::Uniform, "mv", "CESIUM_RTC_MODELVIEW",
                                               gl::kFloatMat4};
constexpr Gltf1Technique::Parameter kProjection{Use::Uniform, "proj", "PROJECTION", gl::kFloatMat4};
constexpr Gltf1Technique::Parameter kPosition{Use::Attribute, "pos", "POSITION", gl::kFloatVec3};

}  // namespace

const Gltf1Technique& Gltf1Technique::Textured() {
  // Built on the first call and kept until the program ends, so the reference may be held.
  static const Gltf1Technique technique{{{Use::Uniform, "tex", "", gl::kSampler2D},
                                         kModelView,
                                         kProjection,
                                         kPosition,
                                         {Use::Attribute, "texc", "TEXCOORD_0", gl::kFloatVec2}},
                                        kTexturedVertexShader,
                                        kTexturedFragmentShader};
  return technique;
}

const Gltf1Technique& Gltf1Technique::Untextured() {
  static const Gltf1Technique technique{
      {{Use::Uniform, "color", "", gl::kFloatVec4},
       kModelView,
       kProjection,
       kPosition,
       {Use::Attribute, "n", "NORMAL", gl::kFloatVec3},
       {Use::Uniform, "nmx", "MODELVIEWINVERSETRANSPOSE", gl::kFloatMat3}},
      kUntexturedVertexShader,
      kUntexturedFragmentShader};
  return technique;
}

}  // namespace quiltmere::mvs
