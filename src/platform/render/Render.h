#pragma once
// The render module's public face: include this one header.
//
// Per frame the app pumps the Window's events, fills a RenderList from the world (the models
// below emit their parts into it), calls Renderer::Draw, draws its UI, then Window::Swap.
#include "platform/render/BallTrail.h"
#include "platform/render/Camera.h"
#include "platform/render/CharacterModel.h"
#include "platform/render/CrowdModel.h"
#include "platform/render/Image.h"
#include "platform/render/JerseyNumberStrip.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/Models.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderer.h"
#include "platform/render/Showcase.h"
#include "platform/render/TextTexture.h"
#include "platform/render/Texture.h"
#include "platform/render/UiRenderer.h"
#include "platform/render/Window.h"
