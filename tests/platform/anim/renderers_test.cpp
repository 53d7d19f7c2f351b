/*
 * Checks the geometry, colours and textures that renderers put into a mesh, and when a particle
 * system counts as playing. The mesh tests place an object, set the renderer's fields, call
 * BuildWorldMesh and read the vertices, so nothing has to be drawn. One Mesh is passed to several
 * builds, and each build must replace what the one before left there. Shader properties are taken
 * from the renderer's own block first and from its material otherwise, and setting a block leaves
 * the material unchanged.
 */
#include <gtest/gtest.h>

#include "platform/anim/renderers.h"
#include "platform/testing/headless_engine.h"

namespace platform::testing {
namespace {

TEST(LineRenderer, LocalPositionsFollowTheObjectAndWorldPositionsDoNot) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("Stroke");
  o->SetPosition({10, 0, 0});
  o->SetLocalScale({2, 2, 1});
  auto* line = o->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  line->SetPosition(0, {0, 0, 0});
  line->SetPosition(1, {1, 1, 0});
  // World space is the default, so the object's offset of 10 and scale of 2 have no effect here.
  EXPECT_EQ(line->WorldPositions(), (std::vector<Vec3>{{0, 0, 0}, {1, 1, 0}}));
  line->use_world_space = false;
  // Now the points are local: {1, 1} is scaled by 2 and moved by 10 in x, giving {12, 2}.
  EXPECT_EQ(line->WorldPositions(), (std::vector<Vec3>{{10, 0, 0}, {12, 2, 0}}));

  // Two positions mean indices 0 and 1. A write outside them is logged and does not grow the line;
  // a read gives a zero vector.
  line->SetPosition(5, {1, 1, 1});
  EXPECT_TRUE(h.log().Contains("position 5 is outside the 2 positions"));
  EXPECT_EQ(line->GetPosition(5), (Vec3{}));
  // Growing adds zero positions at the end, shrinking drops positions from the end.
  line->SetPositionCount(3);
  EXPECT_EQ(line->GetPosition(2), (Vec3{}));
  line->SetPositionCount(1);
  EXPECT_EQ(line->Positions(), (std::vector<Vec3>{{0, 0, 0}}));
}

TEST(LineRenderer, MeshHasAQuadPerSegmentWithBlendedWidthsAndColours) {
  HeadlessEngine h;
  auto* line = h.engine().CreateObject("Line")->AddComponent<LineRenderer>();
  line->SetPositions({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  line->start_width = 2;
  line->end_width = 4;
  line->start_color = Color::Black();
  line->end_color = Color::White();
  Mesh mesh;
  line->BuildWorldMesh(mesh);
  // Three points make two segments, and each has four vertices of its own and six indices: 8 and
  // 12.
  ASSERT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.indices.size(), 12u);
  EXPECT_FLOAT_EQ(mesh.vertices[0].position.y, -1);     // start: width 2
  // Width is blended along the line: halfway between 2 and 4 is 3, with 1.5 on either side of the
  // centre. The colour here is halfway between black and white in the same way.
  EXPECT_FLOAT_EQ(mesh.vertices[1].position.y, -1.5f);  // middle: width 3
  EXPECT_FLOAT_EQ(mesh.vertices[1].color.r, 0.5f);
  // A single point has no segment, so the indices of the previous build must be gone.
  line->SetPositions({{0, 0, 0}});
  line->BuildWorldMesh(mesh);
  EXPECT_TRUE(mesh.indices.empty());
}

TEST(SpriteRenderer, SizePivotTintAndPropertyBlock) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("Nugget");
  o->SetPosition({1, 1, 0});
  auto* r = o->AddComponent<SpriteRenderer>();
  // 200 by 100 pixels at 100 pixels per unit make 2 by 1 units. The pivot {0, 0} puts the object's
  // position at the lower left corner, so the sprite reaches from {1, 1} to {3, 2}.
  auto sprite = std::make_shared<Sprite>("gold", Texture::Solid("gold", 200, 100, Color::White()),
                                         PixelRect{0, 0, 200, 100}, Vec2{0, 0}, 100);
  r->sprite = sprite;
  r->color = {1, 0.5f, 1, 1};
  r->material = std::make_shared<Material>();
  r->material->SetColor("_Color", {0.5f, 1, 1, 1});
  Mesh mesh;
  r->BuildWorldMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.vertices[0].position, (Vec3{1, 1, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vec3{3, 2, 0}));
  // The renderer's colour and the material's "_Color" are multiplied per channel: red 1 * 0.5,
  // green 0.5 * 1.
  EXPECT_EQ(mesh.vertices[0].color, (Color{0.5f, 0.5f, 1, 1}));

  MaterialPropertyBlock block;
  // White in the block replaces the material's tint, which leaves the renderer's own colour as the
  // product.
  block.SetColor("_Color", Color::White());
  block.SetFloat("_Outline", 2);
  r->SetPropertyBlock(block);
  r->BuildWorldMesh(mesh);
  EXPECT_EQ(mesh.vertices[0].color, (Color{1, 0.5f, 1, 1})) << "the block overrides the shared material";
  EXPECT_FLOAT_EQ(r->GetFloatProperty("_Outline"), 2);
  // Other renderers may share the material, so the block must not be written into it.
  EXPECT_EQ(r->material->GetColor("_Color"), (Color{0.5f, 1, 1, 1}));
  EXPECT_FLOAT_EQ(r->material->GetFloat("_Missing"), 0);
}

TEST(MeshRenderer, AQuadShowingTheMainTextureOfItsMaterialOrBlock) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("Book");
  o->SetPosition({2, 1, 0});
  o->SetLocalScale({2, 1, 1});
  auto* r = o->AddComponent<MeshRenderer>();
  r->size = {3, 2};
  Mesh mesh;
  r->BuildWorldMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // The quad is centred on the object: width 3 * 2 = 6 around x = 2 gives -1 to 5, and height 2
  // around y = 1 gives 0 to 2.
  EXPECT_EQ(mesh.vertices[0].position, (Vec3{-1, 0, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vec3{5, 2, 0}));
  EXPECT_EQ(mesh.vertices[0].uv, (Vec2{0, 0}));
  EXPECT_EQ(mesh.vertices[2].uv, (Vec2{1, 1}));
  EXPECT_EQ(mesh.texture, nullptr) << "no texture yet: plain colour";

  ASSERT_NE(r->material, nullptr) << "a material of its own from the start";
  const auto page = Texture::Solid("page", 4, 4, Color::White());
  r->material->SetTexture(MeshRenderer::kMainTexture, page);
  r->BuildWorldMesh(mesh);
  EXPECT_EQ(mesh.texture, page);

  const auto other = Texture::Solid("other", 2, 2, Color::Black());
  MaterialPropertyBlock block;
  block.SetTexture(MeshRenderer::kMainTexture, other);
  r->SetPropertyBlock(block);
  r->BuildWorldMesh(mesh);
  EXPECT_EQ(mesh.texture, other) << "the block overrides";
  EXPECT_EQ(r->material->GetTexture(MeshRenderer::kMainTexture), page);
  EXPECT_EQ(r->material->GetTexture("_Missing"), nullptr);
  // Materials are made per renderer, so changing one quad's texture does not change another's.
  EXPECT_NE(h.engine().CreateObject("Second")->AddComponent<MeshRenderer>()->material, r->material);
}

TEST(ParticleSystem, PlaysForItsDurationAndStopsWhenHidden) {
  HeadlessEngine h;
  GameObject* o = h.engine().CreateObject("Sparkle");
  auto* p = o->AddComponent<ParticleSystem>();
  EXPECT_TRUE(p->IsPlaying()) << "plays on awake";
  // 64 frames are one second, by which time a system with default fields has finished.
  h.RunFrames(64);
  EXPECT_FALSE(p->IsPlaying());
  p->Play();
  EXPECT_TRUE(p->IsPlaying());
  // Deactivating the object stops the system at once, with no frame run in between.
  o->SetActive(false);
  EXPECT_FALSE(p->IsPlaying());
}

}  // namespace
}  // namespace platform::testing
