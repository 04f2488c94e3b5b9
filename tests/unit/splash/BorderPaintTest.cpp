/*
 * Checks the border painter and the button-like border model. PaintBorder draws onto a
 * BorderCanvas, and RecordingCanvas turns each MoveTo into a new stroke stamped with the last pen
 * set, so tests can compare colours and point lists stroke by stroke. The colour test pins the
 * Lighten and Darken clamps per channel. The paint tests pin ring order, ring count and the
 * outline and focus-frame strokes. The model tests drive TBorderModel through mouse, button, key
 * and focus events, counting Repaint calls and recording callback order in a string.
 */
#include "BorderPaint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One recorded polyline: the pen colour and width current at MoveTo time, then every LineTo point
// in drawing order.
struct Stroke {
    TColor color;
    int width;
    std::vector<std::pair<int, int>> points;  // first is the move-to
};

// SetPen only stores pen state, so it colours strokes started after it; a SetPen between MoveTo
// and LineTo leaves the open stroke unchanged.
class RecordingCanvas : public BorderCanvas {
  public:
    void SetPen(TColor color, int width) override {
        color_ = color;
        width_ = width;
    }
    void MoveTo(int x, int y) override { strokes.push_back({color_, width_, {{x, y}}}); }
    // Extends strokes.back(), so the painter must issue a MoveTo before any LineTo.
    void LineTo(int x, int y) override { strokes.back().points.emplace_back(x, y); }

    std::vector<Stroke> strokes;

  private:
    // Pen used if the painter draws before its first SetPen.
    TColor color_ = 0;
    int width_ = 1;
};

// The splash window's frame: colour 16484099, six rings, raised, no outline.
BorderLook SplashFrame() {
    // Fields not set here keep BorderLook's defaults, including BorderDirection, which the ring
    // test expects to be raised (lighter upper-left).
    BorderLook look;
    look.Width = 436;
    look.Height = 256;
    look.Color = 16484099;
    look.BorderWidthNew = 6;
    look.BorderFrameShow = false;
    return look;
}

TEST(BorderColourTest, LightenCeilingIs254AndDarkenFloorIs0) {
    const struct {
        // Per case: a grey level, the step, and the expected level after Lighten and after Darken.
        // Lighten caps at 254, not 255: 244+10 gives 254, 250+10 stays 254, and even 255 comes
        // down to 254. Darken floors at 0: 10-10 and 0-10 both give 0. A negative step moves the
        // other way, and only Lighten's ceiling is 254: Darken(250, -10) reaches 255. Adding
        // INT_MAX must not overflow: 128 goes to 254 and 0.
        int channel, amount, lighter, darker;
    } cases[] = {
        {243, 10, 253, 233},       {244, 10, 254, 234},  {250, 10, 254, 240}, {255, 10, 254, 245},
        {10, 10, 20, 0},           {11, 10, 21, 1},      {0, 10, 10, 0},      {100, 0, 100, 100},
        {5, -10, 0, 15},           {250, -10, 240, 255},  // negative steps stay within a byte
        {128, 2147483647, 254, 0},
    };
    for (const auto& c : cases) {
        const TColor grey = RgbColor(c.channel, c.channel, c.channel);
        EXPECT_EQ(Lighten(grey, c.amount), RgbColor(c.lighter, c.lighter, c.lighter))
            << c.channel << " + " << c.amount;
        EXPECT_EQ(Darken(grey, c.amount), RgbColor(c.darker, c.darker, c.darker))
            << c.channel << " - " << c.amount;
    }
    // Channels clamp independently: 3 and 135 gain 10 each while 251 stops at 254.
    EXPECT_EQ(Lighten(RgbColor(3, 135, 251), 10), RgbColor(13, 145, 254));
}

TEST(BorderPaintTest, SplashFrameRingsStepFromInnermostOutwards) {
    RecordingCanvas canvas;
    PaintBorder(SplashFrame(), canvas);
    // 14 strokes come from 7 rings times two L-shaped strokes. BorderWidthNew 6 gives rings 6 down
    // to 0, one more ring than the width.
    ASSERT_EQ(canvas.strokes.size(), 14u);
    // Expected upper-left colours, innermost ring first: red and green rise by 10 per ring while
    // blue stays at the 254 ceiling. The first entry equals the Lighten result checked at the end
    // of the colour test.
    const TColor topLeft[] = {RgbColor(13, 145, 254), RgbColor(23, 155, 254),
                              RgbColor(33, 165, 254), RgbColor(43, 175, 254),
                              RgbColor(53, 185, 254), RgbColor(63, 195, 254),
                              RgbColor(73, 205, 254)};
    // Lower-right colours fall by 10 per ring in green and blue, and red is already at the 0
    // floor.
    const TColor bottomRight[] = {
        RgbColor(0, 125, 241), RgbColor(0, 115, 231), RgbColor(0, 105, 221), RgbColor(0, 95, 211),
        RgbColor(0, 85, 201),  RgbColor(0, 75, 191),  RgbColor(0, 65, 181)};
    for (int n = 0; n < 7; ++n) {
        // i is the ring's inset from the edge. n = 0 is ring 6, the innermost, so all seven upper
        // strokes come first, then all seven lower strokes in the same inner-to-outer order.
        const int i = 6 - n;
        const Stroke& upper = canvas.strokes[n];
        EXPECT_EQ(upper.color, topLeft[n]) << "ring " << i;
        // For i = 6, the upper stroke runs from (6, 250) up to (6, 6), then right to (436, 6). It
        // uses Height - i and the full Width.
        EXPECT_EQ(upper.points, (std::vector<std::pair<int, int>>{{i, 256 - i}, {i, i}, {436, i}}));
        const Stroke& lower = canvas.strokes[7 + n];
        EXPECT_EQ(lower.color, bottomRight[n]) << "ring " << i;
        // For i = 6, the lower stroke runs from (429, 6) down to (429, 249), then left to (6,
        // 249). It uses Width - 1 - i and Height - 1 - i, one pixel inside the upper stroke's far
        // ends.
        EXPECT_EQ(lower.points, (std::vector<std::pair<int, int>>{
                                    {435 - i, i}, {435 - i, 255 - i}, {i, 255 - i}}));
    }
}

TEST(BorderPaintTest, SunkenLookSwapsLighterAndDarkerEdges) {
    BorderLook look = SplashFrame();
    // Sunken swaps the two colour sets: the first stroke (innermost, upper) takes the darkest-step
    // lower colour, and the last stroke (outermost, lower) takes the lightest.
    look.BorderDirection = bdDown;
    RecordingCanvas canvas;
    PaintBorder(look, canvas);
    EXPECT_EQ(canvas.strokes.front().color, RgbColor(0, 125, 241));
    EXPECT_EQ(canvas.strokes.back().color, RgbColor(73, 205, 254));
}

TEST(BorderPaintTest, RingCountAndOutlinesFollowTheSettings) {
    const struct {
        const char* name;
        int borderWidth;
        bool outline, inner, focus;
        // Point lists of the strokes drawn after all rings, in order.
        std::vector<std::vector<std::pair<int, int>>> tail;  // strokes after the rings
        // Expected ring strokes, two per ring: a width of 1 gives 4 and a width of 2 gives 6.
        std::size_t rings;
    } cases[] = {
        {"no rings", 0, false, false, false, {}, 0},
        {"one: two rings", 1, false, false, false, {}, 4},
        {"outline", 2, true, false, false, {{{0, 0}, {9, 0}, {9, 4}, {0, 4}, {0, 0}}}, 6},
        {"inner outline", 2, false, true, false, {{{1, 1}, {8, 1}, {8, 3}, {1, 3}, {1, 1}}}, 6},
        {"inner outline without rings lies outside",
         0,
         false,
         true,
         false,
         {{{-1, -1}, {10, -1}, {10, 5}, {-1, 5}, {-1, -1}}},
         0},
        {"focus frame", 0, false, false, true, {{{0, 0}, {9, 0}, {9, 4}, {0, 4}, {0, 0}}}, 0},
    };
    for (const auto& c : cases) {
        BorderLook look;
        look.Width = 10;
        look.Height = 5;
        look.Color = RgbColor(100, 100, 100);
        look.BorderWidthNew = c.borderWidth;
        look.BorderFrameShow = c.outline;
        look.BorderInnerFrameShow = c.inner;
        look.FocusFrame = c.focus;
        look.ColFocusFrame = clWhite;
        RecordingCanvas canvas;
        PaintBorder(look, canvas);
        // An exact count, so no stroke beyond the rings and the listed tail may appear. The
        // outline traces (0,0) to (Width-1, Height-1). The inner outline sits BorderWidthNew - 1
        // in from the edge: 1 for a width of 2, and -1 (outside the control) for 0.
        ASSERT_EQ(canvas.strokes.size(), c.rings + c.tail.size()) << c.name;
        for (std::size_t t = 0; t < c.tail.size(); ++t) {
            EXPECT_EQ(canvas.strokes[c.rings + t].points, c.tail[t]) << c.name;
        }
        if (c.focus) {
            // The focus frame is the last stroke and is drawn with a 3-pixel pen in ColFocusFrame.
            EXPECT_EQ(canvas.strokes.back().width, 3) << c.name;
            EXPECT_EQ(canvas.strokes.back().color, clWhite) << c.name;
        }
    }
}

TEST(BorderPaintTest, HugeBorderWidthPaintsOnlyVisibleRingsWithSaturatedColours) {
    BorderLook look;
    look.Width = 10;
    look.Height = 5;
    look.Color = RgbColor(100, 100, 100);
    // With a 10-wide look only rings 9 down to 0 are painted. The ring count follows Width, not
    // Height, so the first ring starts at (9, 5 - 9) = (9, -4).
    look.BorderWidthNew = 2147483647;
    look.BorderFrameShow = false;
    RecordingCanvas canvas;
    PaintBorder(look, canvas);
    ASSERT_EQ(canvas.strokes.size(), 20u);  // rings 9 .. 0 on both sides
    EXPECT_EQ(canvas.strokes.front().points.front(), (std::pair<int, int>{9, -4}));
    // Ten lighten steps from grey 100 saturate at 254, and the darkest end reaches 0, with no
    // overflow from the huge width.
    EXPECT_EQ(canvas.strokes.front().color, RgbColor(254, 254, 254));
    EXPECT_EQ(canvas.strokes.back().color, RgbColor(0, 0, 0));
}

class BorderModelTest : public ::testing::Test {
  protected:
    // Each test starts from grey 100 with black text. The callbacks only record: Repaint counts
    // calls, and the others append to events so their order can be checked.
    BorderModelTest() : model(RgbColor(100, 100, 100), clBlack) {
        model.ColHighlight = RgbColor(200, 200, 255);
        model.ColFontHighlight = RgbColor(255, 0, 0);
        model.Repaint = [this] { ++repaints; };
        model.Click = [this] { events += "click;"; };
        model.OnMouseEnter = [this] { events += "enter;"; };
        model.OnMouseLeave = [this] { events += "leave;"; };
    }

    TBorderModel model;
    int repaints = 0;
    std::string events;
};

TEST_F(BorderModelTest, ConstructionTakesPanelColoursAndDefaults) {
    // The constructor copies the first colour into ColHighlight and the second into
    // ColFontBeforeEnter. Defaults: width 4, frame shown, white focus frame, not a button, raised.
    const TBorderModel fresh(RgbColor(1, 2, 3), RgbColor(4, 5, 6));
    EXPECT_EQ(fresh.ColHighlight, RgbColor(1, 2, 3));
    EXPECT_EQ(fresh.ColFontBeforeEnter, RgbColor(4, 5, 6));
    EXPECT_EQ(fresh.BorderWidthNew, 4);
    EXPECT_TRUE(fresh.BorderFrameShow);
    EXPECT_EQ(fresh.ColFocusFrame, clWhite);
    EXPECT_FALSE(fresh.Button());
    EXPECT_EQ(fresh.BorderDirection(), bdUp);
}

TEST_F(BorderModelTest, DirectionWritesAreIgnoredInButtonModeAndButtonResetsToUp) {
    // Outside button mode the direction is freely writable. SetButton(true) forces bdUp, and later
    // writes are dropped.
    model.SetBorderDirection(bdDown);
    EXPECT_EQ(model.BorderDirection(), bdDown);
    model.SetButton(true);
    EXPECT_EQ(model.BorderDirection(), bdUp);
    model.SetBorderDirection(bdDown);
    EXPECT_EQ(model.BorderDirection(), bdUp);
}

TEST_F(BorderModelTest, ButtonMovesBetweenNormalHighlightedAndPressed) {
    model.SetButton(true);
    // Captured after SetButton, to show that MouseLeft returns to this colour.
    const TColor normal = model.Color;
    model.MouseEntered();
    EXPECT_EQ(model.Color, model.ColHighlight);
    EXPECT_EQ(model.FontColor, model.ColFontHighlight);

    // Pressing turns the bevel down and darkens the highlight colour by 20; Look carries the
    // direction to the painter.
    model.LeftButtonDown();
    EXPECT_EQ(model.BorderDirection(), bdDown);
    EXPECT_EQ(model.Color, Darken(model.ColHighlight, 20));
    EXPECT_TRUE(model.Look(10, 10).BorderDirection == bdDown);

    model.LeftButtonUp();  // released over the control: highlighted again
    EXPECT_EQ(model.BorderDirection(), bdUp);
    EXPECT_EQ(model.Color, model.ColHighlight);

    model.MouseLeft();
    EXPECT_EQ(model.Color, normal);
    EXPECT_EQ(model.FontColor, clBlack);
    // Press and release over the control do not run Click; only the enter and leave callbacks
    // appear.
    EXPECT_EQ(events, "enter;leave;");
}

TEST_F(BorderModelTest, ReleaseOutsideRestoresColourButNotFont) {
    model.SetButton(true);
    model.MouseEntered();
    model.LeftButtonDown();
    // While pressed, MouseLeft keeps the darkened colour. Releasing outside then restores the
    // panel grey but leaves the highlight font colour.
    model.MouseLeft();  // pressed: leaving restores nothing
    EXPECT_EQ(model.Color, Darken(model.ColHighlight, 20));
    model.LeftButtonUp();
    EXPECT_EQ(model.Color, RgbColor(100, 100, 100));
    EXPECT_EQ(model.FontColor, model.ColFontHighlight);
}

TEST_F(BorderModelTest, OutsideButtonModeOnlyEventsAndInsideFlagChange) {
    model.MouseEntered();
    EXPECT_TRUE(model.MouseInside);
    model.LeftButtonDown();
    model.LeftButtonUp();
    model.MouseLeft();
    EXPECT_FALSE(model.MouseInside);
    EXPECT_EQ(model.Color, RgbColor(100, 100, 100));
    EXPECT_EQ(model.BorderDirection(), bdUp);
    EXPECT_EQ(events, "enter;leave;");
    // Outside button mode no colour, bevel or repaint change happens; only MouseInside and the
    // enter and leave callbacks react.
    EXPECT_EQ(repaints, 0);
}

TEST_F(BorderModelTest, DialogKeysClickOnlyWhenAllowed) {
    using Key = TBorderModel::DialogKey;
    const struct {
        Key key;
        // Escape acts without focus, Enter needs focus, a modifier or canFocus false blocks both,
        // and other keys never act. The return value tells whether Click ran.
        bool focused, modifier, canFocus, acts;
    } cases[] = {
        {Key::Escape, false, false, true, true},   {Key::Enter, true, false, true, true},
        {Key::Enter, false, false, true, false},   {Key::Escape, false, true, true, false},
        {Key::Escape, false, false, false, false}, {Key::Other, true, false, true, false},
    };
    for (const auto& c : cases) {
        // events is cleared for each case, and IsFocused is set each time, so cases do not depend
        // on each other.
        events.clear();
        model.IsFocused = c.focused;
        EXPECT_EQ(model.DialogKeyPressed(c.key, c.modifier, c.canFocus), c.acts);
        EXPECT_EQ(events, c.acts ? "click;" : "");
    }
}

TEST_F(BorderModelTest, KeyboardClickInButtonModeFlashesHighlightWithoutPressedBevel) {
    model.SetButton(true);
    TColor colourDuringClick = 0;
    TBorderDirection directionDuringClick = bdUp;
    // Captures state from inside Click to see what the control shows during a keyboard click.
    model.Click = [&] {
        colourDuringClick = model.Color;
        directionDuringClick = model.BorderDirection();
    };
    EXPECT_TRUE(model.DialogKeyPressed(TBorderModel::DialogKey::Escape, false, true));
    EXPECT_EQ(colourDuringClick, model.ColHighlight);
    EXPECT_EQ(directionDuringClick, bdUp);
    // The highlight is shown only for the duration of Click, with the bevel kept up, and the panel
    // grey is restored afterwards.
    EXPECT_EQ(model.Color, RgbColor(100, 100, 100));
}

TEST_F(BorderModelTest, FocusFrameNeedsFocusButtonModeAndTheSwitch) {
    model.ShowFocusFrame = true;
    model.FocusChanged(true);
    // Focus with ShowFocusFrame is not enough: the frame also needs button mode, and it goes away
    // when focus is lost.
    EXPECT_FALSE(model.Look(10, 10).FocusFrame);
    model.SetButton(true);
    EXPECT_TRUE(model.Look(10, 10).FocusFrame);
    model.FocusChanged(false);
    EXPECT_FALSE(model.Look(10, 10).FocusFrame);
    // At least two of these state changes must request a repaint.
    EXPECT_GE(repaints, 2);
}

}  // namespace
