#!/usr/bin/env python3
"""Writes the demo camera's walk (assets/demo/walk.script): one whole game, looped.

    tools/make-demo-script.py [OUTFILE]

The room is empty; a person walks in, waves at the start button, flips through
a few targets with "Next Evil", chooses one, plays until the energy is gone,
waits through the shrink-out and the tally, spells "ACE" on the name entry,
presses "ENTER", watches the list for a moment and runs out; the room stays
empty a while, then it all starts again.

The screens' buttons sit at fixed pixels of the frame, so a figure scaled
from one frame size would miss them at another: the file holds one script per
size the game is played at (352 x 288, the size the game asks for, and
640 x 480), each placed in that frame's pixels. The person's hand is aimed at
each button from the figure's proportions (those the demo camera draws with,
platform/demo/synthetic_scene.cpp).

A button on the menu screens is at buffer (x, y, w, h), buffer row 0 shown at
the bottom and the screens mirrored like a looking-glass; in the camera's own
picture (top-down, not mirrored) it covers columns W-x-w .. W-x-1 and rows
H-y-h .. H-y-1.

Play is not scripted hit by hit: with the demo's waves seeded from the frame
number, the same moves give the same game every time, and PLAY_SECONDS below
is how long that game lasts (the game-over frame, measured with the game
itself); everything after it is timed from there, with SLACK to spare: a game
that ended up to SLACK seconds late (a picture drawn a shade differently
somewhere) still meets a person flailing, and the name entry is spelled on
the name entry, not during the tally. The whole-game
test checks that every state comes, in order, at both sizes.

The run command records one loop at 352 x 288 when there is no display: its
frame count (share/default-options.sh) is the loop's length this prints.
"""
import math
import sys

FPS = 30

# Seconds from the first frame of play to the game over, per frame size, as
# the game plays the moves below (see the docstring), and the seconds to
# spare after it.
PLAY_SECONDS = {(352, 288): 40.1, (640, 480): 83.0}
SLACK = 3.0

# Frames of the shrink-out (the picture loses 2 pixels a side per frame until
# a side is 1 or less) and of the tally.
TALLY_FRAMES = 200

REST = 10  # degrees of an arm hanging loosely


def shrink_frames(w, h):
    return (min(w, h) + 1) // 2


class Figure:
    """The proportions the demo camera draws a figure of height h with."""

    def __init__(self, height, foot_row):
        self.h = height
        self.foot = foot_row
        self.shoulder_row = foot_row - int(height * 0.80)
        self.half_torso = max(3, int(height * 0.09))
        self.arm = height * 0.38

    def shoulder_x(self, x, side):
        return x + side * self.half_torso

    def aim(self, side, box, row_in_box=0.5):
        """Centre column and arm angle that put the hand of arm `side` (-1 the
        picture's left, +1 its right) into box (x0, y0, x1, y1), camera
        pixels: the hand at the box's centre column, as high as row_in_box of
        the box (0 its top) when the arm reaches that far, else straight up."""
        cx = (box[0] + box[2]) / 2
        row = box[1] + (box[3] - box[1]) * row_in_box
        dy = row - self.shoulder_row
        if abs(dy) >= self.arm:
            angle = 180.0
        else:
            angle = math.degrees(math.acos(dy / self.arm))
        dx = self.arm * math.sin(math.radians(angle))
        return cx - side * (dx + self.half_torso), angle


class Take:
    """Keyframes of one script, for a W x H frame."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.fig = Figure(round(h * 0.75), round(h * 0.9375))
        self.scale = w / 352
        self.t = 0.0
        self.x = -80 * self.scale
        self.la = self.ra = REST
        self.ll = self.rl = 8
        self.keys = []
        self.key()

    # ---- the buttons, in camera pixels (x0, y0, x1, y1), inclusive ---------
    def button(self, x, y, w, h):
        return (self.w - x - w, self.h - y - h, self.w - x - 1, self.h - y - 1)

    def start_button(self):
        return self.button(140, self.h - 100, 40, 40)

    def next_button(self):
        return self.button(10, self.h - 50, 40, 40)

    def choose_button(self):
        return self.button(self.w - 90, self.h - 50, 40, 40)

    def letter_button(self):
        return self.button(80, self.h - 50, 40, 40)

    def forward_button(self):
        return self.button(160, self.h - 50, 40, 40)

    def enter_button(self):
        return self.button(self.w - 55, self.h - 50, 55, 40)

    # ---- moves ----------------------------------------------------------------
    def key(self, dt=0.0, **pose):
        self.t = round(self.t + dt, 4)
        for k, v in pose.items():
            setattr(self, k, v)
        if self.keys and self.t <= self.keys[-1][0]:
            raise ValueError("keyframe times must grow (%.4f)" % self.t)
        self.keys.append((self.t, round(self.x, 1), self.fig.foot, self.fig.h,
                          round(self.la), round(self.ra), round(self.ll), round(self.rl)))

    def hold(self, seconds):
        self.key(seconds)

    def until(self, t):
        if t > self.t:
            self.key(t - self.t)

    def walk_to(self, x, speed=58.0, step=0.25, arms=True):
        """Walks (legs and, with arms, arms swinging) to column x at speed
        pixels of a 352-wide frame a second."""
        distance = abs(x - self.x)
        if distance < 1:
            return
        steps = max(1, math.ceil(distance / (speed * self.scale * step)))
        x0 = self.x
        for i in range(1, steps + 1):
            stride = i % 2 == 1 and i != steps
            swing = 25 if stride else 5
            self.key(step, x=x0 + (x - x0) * i / steps,
                     la=swing if arms else REST, ra=swing if arms else REST,
                     ll=20 if stride else 3, rl=20 if stride else 3)
        self.key(0.2, la=REST, ra=REST, ll=8, rl=8)

    def press(self, side, angle, up=0.2, stay=0.1, down=0.2):
        """One quick swing of an arm up to angle and back: a button fires once
        and its fade outlasts the swing."""
        arm = "la" if side < 0 else "ra"
        self.key(up, **{arm: angle})
        self.key(stay)
        self.key(down, **{arm: REST})

    def wave(self, side, low, high, seconds, period=0.3):
        arm = "la" if side < 0 else "ra"
        self.key(period, **{arm: high})
        end = self.t + seconds
        while self.t < end:
            self.key(period, **{arm: low})
            self.key(period, **{arm: high})
        self.key(period, **{arm: REST})

    def text(self):
        lines = ["size %d %d" % (self.w, self.h), "loop"]
        for k in self.keys:
            lines.append("%8.3f %7.1f %4d %4d %4d %4d %4d %4d" % k)
        return "\n".join(lines) + "\n"


def whole_game(w, h):
    take = Take(w, h)
    fig = take.fig
    take.hold(1.5)  # the empty room: the game's background

    # Walk in and wave at the start button. The arms hang while the person
    # comes in by the edge: an arm swinging out ahead, then back, would make
    # a shape that the game sees, then loses.
    x, angle = fig.aim(+1, take.start_button())
    take.walk_to(x, arms=False)
    take.hold(0.5)
    take.wave(+1, angle - 20, angle + 20, 2.0)

    # The level choice: "Next Evil" three times, then "Choose".
    x, angle = fig.aim(+1, take.next_button())
    take.walk_to(x)
    take.hold(0.3)
    for _ in range(3):
        take.press(+1, angle)
        take.hold(1.0)
    x, angle = fig.aim(-1, take.choose_button())
    take.walk_to(x)
    take.hold(0.3)
    take.press(-1, angle)
    play = take.t

    # Play: sway across the middle, arms flailing, till the energy is gone.
    centre = w / 2
    while take.t < play + PLAY_SECONDS[(w, h)] + SLACK:
        for dx, la, ra in ((-0.12, 120, 40), (0.0, 60, 150), (0.12, 40, 120), (0.0, 150, 60)):
            take.key(0.5, x=centre + dx * w, la=la, ra=ra, ll=15, rl=15)
    take.key(0.3, la=REST, ra=REST, ll=8, rl=8)

    # Shrink-out and tally; then, on the name entry, "ACE": the letter button
    # takes the shown letter, ">" steps to the next one.
    name_entry = play + PLAY_SECONDS[(w, h)] + (shrink_frames(w, h) + TALLY_FRAMES) / FPS
    letter = take.letter_button()
    forward = take.forward_button()
    # Both at once: the right hand reaches the letter, the left one ">".
    stance = ((letter[0] + letter[2]) / 2 + (forward[0] + forward[2]) / 2) / 2
    _, letter_angle = aim_from(fig, stance, +1, letter)
    _, forward_angle = aim_from(fig, stance, -1, forward)
    take.walk_to(stance)
    take.until(name_entry + SLACK + 0.5)
    for press in ("letter", ">", ">", "letter", ">", ">", "letter"):
        if press == "letter":
            take.press(+1, letter_angle)
        else:
            take.press(-1, forward_angle)
        take.hold(0.6)
    x, angle = fig.aim(-1, take.enter_button())
    take.walk_to(x)
    take.hold(0.2)
    take.press(-1, angle)

    # The list comes at once; a look at it, then out to the left, running,
    # before the game would take the lingering player for a new one.
    take.hold(0.3)
    take.walk_to(-80 * take.scale, speed=180, step=0.12)
    take.hold(4.0)
    # A loop of whole frames: every round shows the very frames of the first.
    take.until(math.ceil(take.t * 10 - 1e-6) / 10)
    return take


def aim_from(fig, x, side, box):
    """The angle that brings the hand of a figure standing at column x as
    close as it gets to the centre column of box."""
    cx = (box[0] + box[2]) / 2
    dx = abs(cx - fig.shoulder_x(x, side))
    s = min(1.0, dx / fig.arm)
    return x, 180.0 - math.degrees(math.asin(s))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/demo/walk.script"
    header = """\
# The demo camera's walk: one whole game, looped. Written by
# tools/make-demo-script.py; change that and run it again rather than editing
# this file. The room is empty; a person walks in, waves at the start button,
# flips through three targets with "Next Evil", chooses, plays until the
# energy is gone, spells "ACE" on the name entry, presses "ENTER", watches the
# list and runs out. One script for each frame size (the buttons sit at fixed
# pixels): coordinates are pixels of that frame.
#
#    time       x    y  height leftArm rightArm leftLeg rightLeg
"""
    takes = [whole_game(w, h) for w, h in ((352, 288), (640, 480))]
    with open(out, "w") as f:
        f.write(header + "\n".join(take.text() for take in takes))
    for take in takes:
        print("%d x %d: a loop of %d frames" % (take.w, take.h, round(take.t * FPS)))


if __name__ == "__main__":
    main()
