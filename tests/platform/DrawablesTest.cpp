/*
 * Checks what labels, sprites, colour layers and draw nodes put on screen, mostly by reading
 * pixels or measured sizes back. A test adds nodes to the running scene, calls step(0) to bring it
 * up to date and then renders the stage to an Image. The stage has 2 pixels per point, and node y
 * grows upwards while image rows grow downwards, so point (5, 5) is read at pixel (10, 230) of a
 * 240-row image. Log messages are caught with a LogCapture, which has to exist before the call
 * that logs.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "StageFixture.h"
#include "platform/ColorLayer.h"
#include "platform/DrawNode.h"
#include "platform/FontRegistry.h"
#include "platform/Label.h"
#include "platform/RenderContext.h"
#include "platform/Sprite.h"
#include "platform/TextureCache.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

using namespace Velm::Platform;

namespace {

class Drawables : public Velm::Testing::StageFixture {
protected:
    // The base class is set up before its runScene is used; the scene is kept so that tests can
    // add nodes to it.
    void SetUp() override {
        StageFixture::SetUp();
        scene = runScene();
    }
    // Steps before rendering so that changes made since the last frame are taken up. The step is
    // zero long, so no time passes between two frames and they can be compared.
    Image frame() {
        step(0.0f);
        return Stage::getInstance().renderToImage();
    }
    std::shared_ptr<Scene> scene;
};

// Columns 0 and 1 of each group of four are red, 2 and 3 blue. The hard colour edges make a
// shifted or badly resampled draw show up in the pixels. At 2 pixels per point the 20 x 12 image
// measures 10 x 6 points.
std::shared_ptr<Texture> stripes() {
    Image image(20, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            image.setPixel(x, y, x % 4 < 2 ? Image::Pixel{255, 0, 0, 255} : Image::Pixel{0, 0, 255, 255});
        }
    }
    return Texture::createWithImage(image);
}

TEST_F(Drawables, LabelsAreNotLaidOutOrRasterisedAgainWhileNothingChanges) {
    auto label = Label::createWithSystemFont("Gate 62", "Arial", 14);
    scene->addChild(label);
    label->setPosition(80, 60);
    frame();
    // The counters are read after the first frame, so they hold the one layout and one raster
    // needed to show the label at all. The later checks are relative to them.
    const auto layouts = label->getLayoutCount();
    const auto rasters = label->getRasterCount();
    EXPECT_EQ(layouts, 1u);
    EXPECT_EQ(rasters, 1u);
    for (int i = 0; i < 3; ++i) {
        label->setPosition(80.0f + i, 60.0f); // moving is not a change of text
        // Setting the same text again must count as no change, or a label refreshed on each tick
        // would be laid out each time.
        label->setString("Gate 62");
        frame();
    }
    EXPECT_EQ(label->getLayoutCount(), layouts);
    EXPECT_EQ(label->getRasterCount(), rasters);
    label->setTextColor(Color4B(255, 0, 0, 255)); // new pixels, same layout
    frame();
    EXPECT_EQ(label->getLayoutCount(), layouts);
    EXPECT_EQ(label->getRasterCount(), rasters + 1);
    const float width = label->getContentSize().width;
    label->setString("Gate 62 closed");
    // No frame is drawn after setString, so the new width must already be right when it is asked
    // for. That costs exactly one more layout.
    EXPECT_GT(label->getContentSize().width, width);
    EXPECT_EQ(label->getLayoutCount(), layouts + 1);
}

TEST_F(Drawables, LabelSizeFollowsFontAndDimensions) {
    auto small = Label::createWithSystemFont("Departures", "Arial", 12);
    auto big = Label::createWithSystemFont("Departures", "Arial", 24);
    auto bold = Label::createWithSystemFont("Departures", "HelveticaNeue-Bold", 12);
    // Doubling the font size should double the width; the 2 points of slack leave room for
    // rounding and hinting of the glyphs.
    EXPECT_NEAR(big->getContentSize().width, 2 * small->getContentSize().width, 2.0f);
    EXPECT_GT(bold->getContentSize().width, small->getContentSize().width);
    EXPECT_EQ(small->getStringNumLines(), 1);
    auto boxed = Label::createWithSystemFont("Departures and arrivals", "Arial", 12, Size(50, 40));
    // Given dimensions win over the measured text: the size is exactly 50 x 40, and the text has
    // to wrap to fit the 50 points.
    EXPECT_EQ(boxed->getContentSize(), Size(50, 40));
    EXPECT_GE(boxed->getStringNumLines(), 2);
    EXPECT_EQ(Label::createWithSystemFont("", "Arial", 12)->getContentSize(), Size(0, 0));
}

TEST_F(Drawables, InvalidUtf8IsLoggedAndShownWithReplacements) {
    Velm::Testing::LogCapture capture;
    // The bytes ff and fe never occur in valid UTF-8. The message is expected as soon as the label
    // is created, and getString must already return the repaired text.
    auto label = Label::createWithSystemFont(std::string("Gate \xff\xfe 7"), "Arial", 12);
    EXPECT_TRUE(capture.contains("text is not valid UTF-8; shown with replacement characters"));
    EXPECT_GT(label->getContentSize().width, 0.0f);
    EXPECT_EQ(label->getString().find('\xff'), std::string::npos);
    // The explicit length of 7 keeps the NUL inside the string; built from the bare literal it
    // would end after "Gate".
    auto withNul = Label::createWithSystemFont(std::string("Gate\0 7", 7), "Arial", 12);
    EXPECT_GT(withNul->getContentSize().width, 0.0f);
}

TEST_F(Drawables, SpriteFromAFileHasItsSizeInPointsAndAMissingFileGivesAnEmptySprite) {
    Velm::Testing::TemporaryDirectory dir("velm-sprite");
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("icon.png");
    // The test writes its own PNG, so the load goes through a real file and does not depend on
    // installed assets.
    ASSERT_TRUE(stripes()->toImage().saveToFile(path));
    auto sprite = Sprite::create(path);
    ASSERT_TRUE(sprite->getTexture());
    EXPECT_EQ(sprite->getContentSize(), Size(10, 6)); // 20 x 12 pixels at 2 pixels per point

    Velm::Testing::LogCapture capture;
    auto missing = Sprite::create(dir.file("absent.png"));
    // A failed load still yields a sprite object, so callers can add it to a scene without a null
    // check; it just has no texture and a zero size.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->getTexture());
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    EXPECT_TRUE(capture.containsFragment("absent.png\" unavailable; the sprite stays empty"));
    scene->addChild(missing);
    frame(); // draws nothing, breaks nothing
}

TEST_F(Drawables, OnScreenFlagFollowsTheLastVisibilityPass) {
    auto sprite = Sprite::createWithTexture(stripes());
    scene->addChild(sprite);
    EXPECT_TRUE(sprite->isInsideBounds()); // not drawn yet
    sprite->setPosition(-50, 60);
    // A step alone refreshes the flag; no rendering is needed. The sprite is 10 points wide, so at
    // x = -50 it lies wholly left of the stage.
    step(0.0f);
    EXPECT_FALSE(sprite->isInsideBounds());
    sprite->setPosition(-4, 60); // overlapping the left edge counts as inside
    step(0.0f);
    EXPECT_TRUE(sprite->isInsideBounds());
    // A sprite still waiting for its image is measured by its content size.
    auto placeholder = Sprite::create();
    placeholder->setContentSize(Size(32, 32));
    placeholder->setPosition(400, 60);
    scene->addChild(placeholder);
    step(0.0f);
    EXPECT_FALSE(placeholder->isInsideBounds());
}

TEST_F(Drawables, ResampledRotatedSpriteMatchesTheDirectDraw) {
    auto sprite = Sprite::createWithTexture(stripes());
    sprite->setRotation(30);
    sprite->setScale(2.5f);
    sprite->setPosition(80, 60);
    scene->addChild(sprite);
    const Image direct = frame(); // first frame: drawn straight
    const Image cached = frame(); // same shape again: from the kept pixels
    ASSERT_EQ(direct.getWidth(), cached.getWidth());
    int worst = 0;
    std::size_t off = 0;
    // Compares the two images value by value, so one displaced pixel can add several to off. A
    // difference of up to 64 is taken as smoothing and not counted.
    for (std::size_t i = 0; i < direct.getData().size(); ++i) {
        const int d = std::abs(int(direct.getData()[i]) - int(cached.getData()[i]));
        worst = std::max(worst, d);
        off += d > 64;
    }
    // Placement may move by under a pixel: only edge pixels may differ much.
    EXPECT_LT(off, 200u) << "worst " << worst;
    // Pixel (160, 120) is point (80, 60), where the sprite was placed. Without this check two
    // blank images would pass as equal.
    EXPECT_GT(direct.getPixel(160, 120).a, 0);
}

// Tiles of a map: white images side by side on black, scaled and placed off
// the pixel grid, must cover every pixel between them fully (no dark seam).
TEST_F(Drawables, ImagesSharingAnEdgeMeetWithoutASeam) {
    Image white(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) white.setPixel(x, y, Image::Pixel{255, 255, 255, 255});
    const auto texture = Texture::createWithImage(white);
    scene->addChild(ColorLayer::create(Color4B(0, 0, 0, 255)), -1);
    auto grid = Node::create();
    scene->addChild(grid);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            auto tile = Sprite::createWithTexture(texture);
            tile->setAnchorPoint(Vec2(0, 0));
            // A tile is 32 pixels or 16 points wide, so the tiles start at 0, 16 and 32 and share
            // their edges exactly before the grid is scaled and moved.
            tile->setPosition(j * tile->getContentSize().width, i * tile->getContentSize().height);
            grid->addChild(tile);
        }
    }
    struct Case {
        float scale;
        Vec2 at;
    } cases[] = {{0.37f, {10.13f, 7.29f}}, {0.6f, {3.5f, 3.5f}}, {1.0f, {5.4f, 2.7f}}, {1.3f, {0.21f, 0.77f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        grid->setScale(c.scale);
        grid->setPosition(c.at);
        // Two frames are drawn and the second is examined, so that a tile drawn from kept pixels
        // is tested rather than a first direct draw.
        frame();
        const Image image = frame();
        // For scale 0.37 at (10.13, 7.29) the side is 96 * 0.37 = 35.52 pixels. Columns 20.26 to
        // 55.78 are covered, of which 22 to 53 are checked. Partly covered pixels on the outer
        // edge are left out, as they blend with the black layer.
        const float pixels = 2.0f * 48.0f * c.scale; // the grid's side in pixels (content scale 2)
        // Inside the grid, one pixel away from its outer edge.
        const int x0 = static_cast<int>(std::ceil(2 * c.at.x)) + 1, x1 = static_cast<int>(2 * c.at.x + pixels) - 2;
        // The grid's upper edge becomes the smaller row number. In the same case it lies 50.1
        // pixels above the bottom, so rows 192 to 223 of 240 are checked.
        const int yTop = image.getHeight() - static_cast<int>(2 * c.at.y + pixels) + 2;
        const int yBottom = image.getHeight() - static_cast<int>(std::ceil(2 * c.at.y)) - 2;
        int dark = 0;
        for (int y = yTop; y <= yBottom; ++y)
            for (int x = x0; x <= x1; ++x)
                if (image.getPixel(x, y).r < 250) ++dark;
        EXPECT_EQ(dark, 0);
    }
}

TEST_F(Drawables, ACollapsedNodeDoesNotStopLaterNodesFromDrawing) {
    auto flat = Sprite::createWithTexture(stripes());
    // A scale of 0 gives a matrix that cannot be inverted. Cairo answers such a matrix with an
    // error that stays on the context and turns later drawing into nothing, so the layer added
    // afterwards is the real subject here.
    flat->setScale(0.0f);
    flat->setPosition(80, 60);
    scene->addChild(flat);
    auto layer = ColorLayer::create(Color4B(0, 255, 0, 255), 20, 20);
    layer->setPosition(0, 0);
    scene->addChild(layer);
    const Image image = frame();
    const Image::Pixel p = image.getPixel(10, 230); // inside the layer, bottom-left
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.a, 255);
}

TEST_F(Drawables, ASceneStrippedOfAllChildrenStillDrawsThroughItsDefaultCamera) {
    scene->removeAllChildren();
    // The layer is added after the strip, so a green pixel proves that the scene can still be
    // viewed with nothing of its former content left.
    scene->addChild(ColorLayer::create(Color4B(0, 255, 0, 255)));
    EXPECT_EQ(frame().getPixel(100, 100).g, 255);
}

TEST_F(Drawables, TintAndOpacityReachThePixels) {
    auto white = Image(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            white.setPixel(x, y, {255, 255, 255, 255});
        }
    }
    auto sprite = Sprite::createWithTexture(Texture::createWithImage(white));
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setColor(Color3B(255, 128, 0));
    sprite->setOpacity(128);
    scene->addChild(sprite);
    // The 4 x 4 pixel image sits in the bottom-left corner, in rows 236 to 239, so (1, 238) is
    // well inside it. Stored premultiplied, green is 128 * 128 / 255, about 64; dividing by the
    // alpha gives about 128 again, and the tolerances cover that rounding.
    const Image::Pixel p = frame().getPixel(1, 238);
    EXPECT_NEAR(p.a, 128, 2);
    EXPECT_NEAR(p.r, 255, 3); // straight colour after un-premultiplying
    EXPECT_NEAR(p.g, 128, 4);
    EXPECT_NEAR(p.b, 0, 2);
}

} // namespace

namespace {

class FontFiles : public Velm::Testing::StageFixture {};

TEST_F(FontFiles, AFontFileIsUsedByItsFamilyAndAnUnreadableOneFallsBack) {
    // The test needs this font to be installed. Without the file the label would fall back, and
    // the widths compared below would no longer differ.
    const std::string serif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
    auto sans = Label::createWithSystemFont("Departures Hall", "Arial", 20);
    auto fromFile = Label::createWithTTF("Departures Hall", serif, 20);
    EXPECT_NE(fromFile->getContentSize().width, sans->getContentSize().width);
    auto serifByName = Label::createWithSystemFont("Departures Hall", "Times New Roman", 20);
    // Equal widths show that the family name and the file lead to the same face; the check against
    // Arial before it rules out that both simply fell back.
    EXPECT_FLOAT_EQ(fromFile->getContentSize().width, serifByName->getContentSize().width);

    Velm::Testing::LogCapture capture;
    auto fallback = Label::createWithTTF("Departures Hall", "/nonexistent/font.ttf", 20);
    EXPECT_TRUE(capture.containsFragment("font.ttf\" unreadable"));
    EXPECT_FLOAT_EQ(fallback->getContentSize().width, sans->getContentSize().width);
}

// Venue names in every language of the sample are drawn with real glyphs, not boxes.
TEST_F(FontFiles, ChineseJapaneseAndKoreanNamesHaveGlyphs) {
    const char* const names[] = {"Terminal 1 Public Area", "一號客運大樓公眾地方", "一号航站楼公共区域",
                                 "第1ターミナル 一般エリア", "제1터미널 일반 구역"};
    for (const char* fontName : {"Arial", "Helvetica-Bold"}) {
        for (const char* name : names) {
            // Layout and description belong to this loop and are released at its end. The
            // description may be freed while the layout lives, since Pango keeps its own copy.
            PangoLayout* layout = pango_layout_new(FontRegistry::getInstance().getContext());
            PangoFontDescription* font = FontRegistry::getInstance().describe(fontName, 14);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, name, -1);
            // Pango counts the characters for which no font had a glyph; these would be drawn as
            // boxes.
            EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << fontName << ": " << name;
            pango_font_description_free(font);
            g_object_unref(layout);
        }
    }
}

} // namespace

namespace {

// Keeps no scene of its own; the test starts one itself.
class BadDrawing : public Velm::Testing::StageFixture {};

TEST_F(BadDrawing, NonFiniteShapesAreSkippedAndTheFrameGoesOn) {
    auto scene = runScene();
    auto bad = DrawNode::create();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bad->drawSolidCircle(Vec2(nan, 10), 5, 0, 12, Color4F(1, 0, 0, 1));
    // Both an infinite end point and a NaN thickness are passed, so that more than one kind of bad
    // number reaches the drawing code.
    bad->drawSegment(Vec2(0, 0), Vec2(std::numeric_limits<float>::infinity(), 5), nan, Color4F(1, 0, 0, 1));
    scene->addChild(bad);
    auto lost = Node::create();
    lost->setPosition(nan, nan);
    lost->addChild(ColorLayer::create(Color4B(255, 0, 0, 255), 10, 10));
    scene->addChild(lost);
    // A node kind that breaks the Cairo context outright.
    struct Broken : Node {
        bool hasContent() const override { return true; }
        // Scaling by zero puts the Cairo context into an error state, which Cairo never clears by
        // itself.
        void draw(RenderContext& ctx) override { cairo_scale(ctx.cr, 0, 0); }
    };
    scene->addChild(std::make_shared<Broken>());
    auto after = ColorLayer::create(Color4B(0, 0, 255, 255), 20, 20);
    scene->addChild(after);
    // The step is done before the capture starts, so the message below must come from rendering.
    step(0.0f);
    Velm::Testing::LogCapture capture;
    const Image image = Stage::getInstance().renderToImage();
    EXPECT_TRUE(capture.containsFragment("a node's drawing failed"));
    // The blue layer was added after the broken node. Its pixel is opaque blue only if the
    // renderer got over the context error instead of losing the rest of the frame.
    const Image::Pixel p = image.getPixel(10, 230);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.a, 255);
}

} // namespace
