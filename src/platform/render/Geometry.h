#pragma once
// The maths a model builder needs beside the engine's vectors: matrices and their builders,
// quaternions, constants and the common functions. Game code that builds meshes includes this
// in place of the maths library's own headers.
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
