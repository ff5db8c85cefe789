#pragma once
// The render module's public face: include this one header.
//
// Per frame the app pumps the Window's events, fills a RenderList from the world (the game's models
// and MeshRenderer components emit their parts into it), calls Renderer::Draw, draws its UI, then Window::Swap.
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/RenderList.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextTexture.h"
#include "platform/render/Texture.h"
#include "platform/render/UiRenderer.h"
#include "platform/render/Window.h"
