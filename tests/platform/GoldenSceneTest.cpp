// Small scenes rendered and compared with stored PNGs (see GoldenImage.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "support/GoldenImage.h"
#include "StageFixture.h"
#include "platform/Camera.h"
#include "platform/ColorLayer.h"
#include "platform/CustomDraw.h"
#include "platform/DrawNode.h"
#include "platform/Label.h"
#include "platform/Sprite.h"
#include "platform/TextureCache.h"

using namespace Velm::Platform;
using Velm::Testing::matchesGolden;

namespace {

// Calls paint once for each pixel, with x counted from the left and y from the top row of the
// image.
std::shared_ptr<Texture> makeTexture(int w, int h, const std::function<Image::Pixel(int, int)>& paint) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, paint(x, y));
        }
    }
    return Texture::createWithImage(image);
}

// 24 x 32 pixels: an arrow pointing up, yellow head, blue stem with a white tip row.
std::shared_ptr<Texture> arrowTexture() {
    return makeTexture(24, 32, [](int x, int y) -> Image::Pixel {
        if (y < 16) {
            // Half the head's width grows with y: row 0 gives 0 and fills columns 11 and 12, row
            // 15 gives 11 and fills all 24 columns. The extra -1 on the left keeps the shape
            // symmetric about the middle of an even width.
            const int half = y * 12 / 16;
            if (x >= 12 - half - 1 && x <= 12 + half) {
                return y < 2 ? Image::Pixel{255, 255, 255, 255} : Image::Pixel{250, 200, 20, 255};
            }
            return {0, 0, 0, 0};
        }
        return x >= 8 && x < 16 ? Image::Pixel{30, 90, 220, 255} : Image::Pixel{0, 0, 0, 0};
    });
}

// Renders small scenes and compares each whole frame with a stored picture of the given name. The
// stage is 160 x 120 points, so positions near those numbers lie at its right and upper edges. A
// change in any drawn element alters the picture, so moving a node here also calls for a new
// stored image.
class GoldenScenes : public Velm::Testing::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        scene = runScene();
    }
    // The step takes up the nodes just added before the stage is drawn; tests call this once,
    // after the scene is complete.
    Image frame() {
        step(0.0f);
        return Stage::getInstance().renderToImage();
    }
    // Order -100 puts the fill behind the other children of the scene, however late it is added.
    void background(Color4B color) { scene->addChild(ColorLayer::create(color), -100); }
    std::shared_ptr<Scene> scene;
};

// Marks a point with a white cross 8 points wide. Order 50 keeps it above the sprites, so the
// picture shows where the anchor point ended up.
void addCross(Node* parent, Vec2 at) {
    auto d = DrawNode::create();
    d->drawLine(at - Vec2(4, 0), at + Vec2(4, 0), Color4F(1, 1, 1, 1));
    d->drawLine(at - Vec2(0, 4), at + Vec2(0, 4), Color4F(1, 1, 1, 1));
    parent->addChild(d, 50);
}

TEST_F(GoldenScenes, SpritesWithAnchorsRotationOpacityTintAndFlip) {
    background(Color4B(40, 40, 40, 255));
    auto tex = arrowTexture();
    const Vec2 anchors[] = {Vec2(0, 0), Vec2(0.5f, 0.5f), Vec2(1, 1)};
    for (int i = 0; i < 3; ++i) {
        auto s = Sprite::createWithTexture(tex);
        // The arrow measures 12 x 16 points. With anchor (0, 0) at (30, 90) it covers x 30 to 42
        // and y 90 to 106; with anchor (1, 1) at (110, 90) it covers x 98 to 110 and y 74 to 90.
        // Each cross must touch the matching corner or the middle.
        s->setAnchorPoint(anchors[i]);
        s->setPosition(30.0f + 40.0f * i, 90.0f);
        scene->addChild(s);
        addCross(scene.get(), s->getPosition());
    }
    // The settings of the lower row, one entry for each sprite. The arrow differs between top and
    // bottom, so a wrong turn or a missing flip is visible.
    const struct {
        float rotation;
        std::uint8_t opacity;
        Color3B tint;
        bool flip;
        float scale;
    } row[] = {
        {45, 255, Color3B::WHITE, false, 1.0f},
        {90, 128, Color3B::WHITE, false, 1.0f},
        {0, 255, Color3B(255, 60, 60), false, 1.5f},
        {0, 255, Color3B::WHITE, true, 1.0f},
    };
    for (int i = 0; i < 4; ++i) {
        auto s = Sprite::createWithTexture(tex);
        s->setPosition(25.0f + 36.0f * i, 35.0f);
        s->setRotation(row[i].rotation);
        s->setOpacity(row[i].opacity);
        s->setColor(row[i].tint);
        s->setFlippedY(row[i].flip);
        s->setScale(row[i].scale);
        scene->addChild(s);
    }
    EXPECT_TRUE(matchesGolden(frame(), "sprites"));
}

TEST_F(GoldenScenes, NinePatchStretchesOnlyItsCentreAndEdges) {
    background(Color4B(230, 230, 230, 255));
    // 30 x 30 pixels (15 x 15 points): red corners, blue edges, white centre, each a third.
    auto tex = makeTexture(30, 30, [](int x, int y) -> Image::Pixel {
        // Pixels 0 to 9 and 20 to 29 are the outer thirds. Being in both outer ranges makes a
        // corner, in one an edge, in none the centre, so each part keeps its own colour when
        // stretched.
        const bool ex = x < 10 || x >= 20, ey = y < 10 || y >= 20;
        if (ex && ey) return {220, 30, 30, 255};
        if (ex || ey) return {30, 60, 200, 255};
        return {255, 255, 255, 255};
    });
    // At 60 x 20 the 5-point corners leave a centre of 50 x 10. The last size, 6 x 6, is the edge
    // case: two corners need 10 points, so they cannot keep their size.
    const Size sizes[] = {Size(60, 20), Size(20, 60), Size(70, 40), Size(6, 6)};
    const Vec2 where[] = {Vec2(40, 95), Vec2(130, 60), Vec2(50, 45), Vec2(110, 15)};
    for (int i = 0; i < 4; ++i) {
        auto s = Sprite::createWithTexture(tex);
        // The insets are in points and name the middle part: it starts at (5, 5) and is 5 x 5,
        // which is pixels 10 to 19 of the texture.
        s->setCapInsets(Rect(5, 5, 5, 5));
        s->setContentSize(sizes[i]);
        s->setPosition(where[i]);
        scene->addChild(s);
    }
    EXPECT_TRUE(matchesGolden(frame(), "nine_patch"));
}

TEST_F(GoldenScenes, LabelsInSeveralFontsAndAlignments) {
    background(Color4B(255, 255, 255, 255));
    auto left = Label::createWithSystemFont("Arial 16 left", "Arial", 16);
    // The top-left corner is anchored, so y = 116 leaves 4 points to the upper edge whatever the
    // height of the text.
    left->setAnchorPoint(Vec2(0, 1));
    left->setPosition(4, 116);
    left->setTextColor(Color4B(0, 0, 0, 255));
    scene->addChild(left);

    // Alignment needs a width to work within: 152 points from x = 4 end at 156, which leaves the
    // same margin of 4 on both sides.
    auto centred =
        Label::createWithSystemFont("Helvetica centred", "Helvetica", 12, Size(152, 0), TextHAlignment::CENTER);
    centred->setAnchorPoint(Vec2(0, 1));
    centred->setPosition(4, 96);
    centred->setTextColor(Color4B(68, 68, 68, 222));
    scene->addChild(centred);

    auto right =
        Label::createWithSystemFont("Bold right", "HelveticaNeue-Bold", 14, Size(152, 0), TextHAlignment::RIGHT);
    right->setAnchorPoint(Vec2(0, 1));
    right->setPosition(4, 80);
    right->setTextColor(Color4B(20, 90, 200, 255));
    scene->addChild(right);

    auto box = DrawNode::create();
    // Outlines the very area of the wrapped label below: from (4, 8), 80 wide and 50 high, it ends
    // at (84, 58). Text that leaves its box or sits off centre is then plain to see.
    box->drawRect(Vec2(4, 8), Vec2(84, 58), Color4F(1, 0, 0, 1));
    scene->addChild(box);
    auto wrapped = Label::createWithSystemFont("Medium text that wraps in a box", "HelveticaNeue-Medium", 11,
                                               Size(80, 50), TextHAlignment::CENTER, TextVAlignment::CENTER);
    wrapped->setAnchorPoint(Vec2(0, 0));
    wrapped->setPosition(4, 8);
    wrapped->setTextColor(Color4B(0, 0, 0, 255));
    scene->addChild(wrapped);

    auto outlined = Label::createWithSystemFont("Gate 62", "Arial", 18);
    outlined->setTextColor(Color4B(94, 94, 94, 255));
    // The outline has a colour of its own, so it can be told from the fill in the picture, and the
    // rotation takes it through a slanted draw as well.
    outlined->enableOutline(Color4B(255, 200, 0, 255), 1);
    outlined->setPosition(125, 33);
    outlined->setRotation(-20);
    scene->addChild(outlined);
    EXPECT_TRUE(matchesGolden(frame(), "labels"));
}

TEST_F(GoldenScenes, DrawNodeShapes) {
    background(Color4B(20, 30, 40, 255));
    auto d = DrawNode::create();
    d->drawSolidRect(Vec2(8, 70), Vec2(48, 110), Color4F(0.9f, 0.2f, 0.2f, 1));
    // The fill is partly transparent and the border opaque, so the picture also shows how the two
    // overlap.
    d->drawPolygon({Vec2(60, 70), Vec2(100, 70), Vec2(110, 100), Vec2(80, 112), Vec2(55, 95)},
                   Color4F(0.2f, 0.8f, 0.3f, 0.8f), 2, Color4F(1, 1, 1, 1));
    d->drawSolidCircle(Vec2(135, 90), 18, 0, 40, Color4F(0.2f, 0.5f, 1, 1));
    d->drawSegment(Vec2(12, 20), Vec2(70, 50), 5, Color4F(1, 0.8f, 0.1f, 1));
    d->drawDot(Vec2(95, 30), 8, Color4F(1, 1, 1, 0.5f));
    d->drawTriangle(Vec2(115, 10), Vec2(155, 10), Vec2(135, 50), Color4F(0.7f, 0.3f, 0.9f, 1));
    // Runs 4 points inside the stage on all four sides, which shows a shifted or clipped frame at
    // once.
    d->drawRect(Vec2(4, 4), Vec2(156, 116), Color4F(1, 1, 1, 1));
    scene->addChild(d);
    EXPECT_TRUE(matchesGolden(frame(), "draw_nodes"));
}

TEST_F(GoldenScenes, NestedTransformsOrdersAndCascadingOpacity) {
    background(Color4B(250, 250, 250, 255));
    // The rotation and scale set here apply to all its children too: the 30 x 30 child below comes
    // out as 45 x 45 and turned by 30 degrees.
    auto parent = ColorLayer::create(Color4B(60, 120, 220, 255), 60, 40);
    parent->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->setPosition(60, 60);
    parent->setRotation(30);
    parent->setScale(1.5f);
    scene->addChild(parent);
    // Below the parent's own fill (negative local order) and on top of it.
    auto under = ColorLayer::create(Color4B(240, 150, 0, 255), 30, 30);
    under->setPosition(-10, -10);
    parent->addChild(under, -1);
    auto over = ColorLayer::create(Color4B(20, 180, 60, 255), 20, 20);
    over->setPosition(35, 15);
    parent->addChild(over, 1);
    auto grandchild = Sprite::createWithTexture(arrowTexture());
    grandchild->setPosition(10, 10);
    // Scales multiply down the tree: 0.5 inside 1.5 makes 0.75, so the 12 x 16 arrow is drawn 9 x
    // 12 points large.
    grandchild->setScale(0.5f);
    over->addChild(grandchild);
    // Magenta is used nowhere else in the scene, so a hidden node that is drawn after all would
    // stand out.
    auto hidden = ColorLayer::create(Color4B(255, 0, 255, 255), 50, 50);
    parent->addChild(hidden);
    hidden->setVisible(false);

    // Added first but drawn last: a higher global order beats tree order.
    auto raised = ColorLayer::create(Color4B(200, 30, 30, 255), 30, 30);
    raised->setPosition(100, 50);
    raised->setGlobalZOrder(5);
    scene->addChild(raised);
    auto later = ColorLayer::create(Color4B(40, 40, 40, 255), 30, 30);
    // Shifted by 15 points in both directions from the raised layer of the same size, so they
    // share a 15 x 15 square. Its colour tells which one was drawn last.
    later->setPosition(115, 65);
    scene->addChild(later);

    // Half-transparent group: the child takes the parent's opacity.
    auto group = ColorLayer::create(Color4B(0, 0, 0, 255), 40, 20);
    group->setPosition(110, 10);
    group->setOpacity(128);
    // Without this the opacity would stay with the group itself and the yellow child would be
    // drawn solid.
    group->setCascadeOpacityEnabled(true);
    scene->addChild(group);
    // The child is 30 high and the group 20, so part of it lies over the bare background and its
    // transparency is seen there as well.
    auto inGroup = ColorLayer::create(Color4B(255, 255, 0, 255), 20, 30);
    inGroup->setPosition(10, 5);
    group->addChild(inGroup);
    EXPECT_TRUE(matchesGolden(frame(), "nested_transforms"));
}

TEST_F(GoldenScenes, CustomDrawTrianglesAndCirclesAtTheirGlobalOrder) {
    background(Color4B(235, 235, 225, 255));
    const std::vector<Vec2> route = {Vec2(10, 20), Vec2(60, 20), Vec2(90, 70), Vec2(150, 100)};
    // The route is captured by value, so the callback owns its points and can run later, when the
    // frame is drawn.
    auto path = CustomDraw::create([route](ImmediateDraw& d) {
        const float w = 4.0f;
        // Comparing i + 1 with the size, instead of i with size - 1, avoids unsigned wrap-around
        // for an empty route. Four points give three segments; the middle one is orange.
        for (std::size_t i = 0; i + 1 < route.size(); ++i) {
            d.setColor(i == 1 ? Color4F(0.9f, 0.3f, 0.1f, 1) : Color4F(43 / 255.f, 160 / 255.f, 219 / 255.f, 1));
            const Vec2 p = route[i], q = route[i + 1];
            // Neighbouring points must differ, since normalising a zero vector gives NaN.
            const Vec2 dir = glm::normalize(q - p);
            // The direction turned by 90 degrees and made w long. From (10, 20) to (60, 20) it is
            // (0, 4), so the band runs from y = 16 to y = 24.
            const Vec2 n(-dir.y * w, dir.x * w);
            // Two triangles that share the diagonal from p - n to q + n make up the band.
            d.drawTriangle(p + n, p - n, q + n);
            d.drawTriangle(p - n, q - n, q + n);
            // Discs as wide as the band fill the wedge left open where two segments meet at an
            // angle, and round off both ends of the route.
            d.drawSolidCircle(p, w, 0, 12);
            d.drawSolidCircle(q, w, 0, 12);
        }
    });
    path->setGlobalZOrder(700);
    scene->addChild(path);
    // Added later but under the route.
    auto square = ColorLayer::create(Color4B(120, 120, 120, 255), 40, 40);
    square->setPosition(70, 40);
    square->setGlobalZOrder(1);
    scene->addChild(square);
    EXPECT_TRUE(matchesGolden(frame(), "custom_draw"));
}

TEST_F(GoldenScenes, CameraMasksAndAPerspectiveCamera) {
    background(Color4B(10, 10, 30, 255));
    auto world = Node::create();
    scene->addChild(world);
    // The aspect ratio is that of the stage, so the floor is not stretched.
    auto ar = Camera::createPerspective(60, 160.0f / 120.0f, 1, 5000);
    ar->setCameraFlag(CameraFlag::USER1);
    ar->setPosition3D(Vec3(0, 0, 16));
    ar->setRotation3D(Vec3(80, 0, 0)); // looking north, slightly down
    ar->setDepth(1); // after the default camera's background
    world->addChild(ar);
    // A floor grid of tiles seen in perspective.
    for (int i = -3; i <= 3; ++i) {
        for (int j = 1; j <= 6; ++j) {
            auto tile =
                ColorLayer::create((i + j) % 2 ? Color4B(200, 200, 200, 255) : Color4B(90, 140, 90, 255), 20, 20);
            // The offset of -10 sets the middle column around x = 0, straight ahead of the camera.
            tile->setPosition(i * 20.0f - 10.0f, j * 20.0f);
            world->addChild(tile);
        }
    }
    // Comes after the tiles are added, so that they are there to receive the mask. The floor then
    // belongs to the perspective camera alone.
    world->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1), true);
    auto overlay = Label::createWithSystemFont("overlay", "Arial", 14);
    overlay->setTextColor(Color4B(255, 255, 255, 255));
    overlay->setPosition(80, 110);
    // Added to the scene and not to world, so it keeps the default mask and is drawn flat, without
    // perspective.
    scene->addChild(overlay);
    EXPECT_TRUE(matchesGolden(frame(), "camera_mask"));
}

} // namespace
