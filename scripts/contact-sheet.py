#!/usr/bin/env python3
"""Contact sheet: drives `molarix --driver --seed 1` through every screen and saves a
screenshot of each, for people to look the layout over at different window sizes.

    contact-sheet.py BINARY OUTDIR WxH [WxH ...] [--docs DIR] [--patient 2]

Each screen is reached the way a player gets there: the stored progress is set so that
picking the patient (1, or the one --patient names) opens it (the drilling and braces screens, deeper in a visit, are opened
with the driver's "open"), and the treatment screens are played through with drags aimed from
the node tree; the tools are also caught at work while held, and each screen at its moment of
success. Pictures go to OUTDIR/<size>/NN-<screen>-<moment>.png.

With --docs, one picture per screen from the first size, scaled down, is written to DIR
(the README's gallery).
"""
import json
import os
import subprocess
import sys
import tempfile


class DriverError(RuntimeError):
    pass


class Game:
    """One driver process on a fresh data folder."""

    def __init__(self, binary, width, height, store=None):
        self.data = tempfile.TemporaryDirectory(prefix="molarix-sheet-")
        self.proc = subprocess.Popen(
            [binary, "--driver", "--seed", "1", "--data-dir", self.data.name],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        self.cmd("launch", width=width, height=height)
        # After the launch, which writes the first-run values.
        for key, (kind, value) in (store or {}).items():
            self.cmd("set", key=key, type=kind, value=value)
        self.w, self.h = width, height

    def cmd(self, name, **args):
        args["cmd"] = name
        self.proc.stdin.write(json.dumps(args) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise DriverError(f"the driver ended during {name}")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise DriverError(f"{name}: {answer.get('error')}")
        return answer

    def close(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(timeout=30)
        finally:
            self.data.cleanup()

    def step(self, seconds):
        self.cmd("step", seconds=seconds)

    def frame(self):
        self.cmd("step", frames=1)

    def touch(self, phase, x, y):
        self.cmd("touch", phase=phase, x=x, y=y)

    def find(self, texture):
        return self.cmd("find", texture=texture)["nodes"]

    def tree(self):
        return self.cmd("tree")["tree"]

    def scene(self):
        return self.tree().get("class", "")

    def shot(self, path):
        self.cmd("screenshot", path=os.path.abspath(path))

    def tap(self, node):
        x, y = node["center"]
        self.touch("began", x, y)
        self.frame()
        self.touch("ended", x, y)


# ---- geometry in screen coordinates (origin lower left), from the driver's view ones ----

def walk(node):
    yield node
    for child in node.get("children", []):
        yield from walk(child)


def first(tree, texture=None, prefix=None):
    for n in walk(tree):
        t = n.get("texture", "")
        if (texture and t == texture) or (prefix and t.startswith(prefix)):
            return n
    return None


def child(node, texture=None, prefix=None):
    for c in node.get("children", []):
        t = c.get("texture", "")
        if (texture and t == texture) or (prefix and t.startswith(prefix)):
            return c
    return None


def box(game, n):
    x, y, w, h = n["rect"]
    return [x, game.h - y - h, x + w, game.h - y]


def rect_a(game, n):
    """The hit rectangle of a child sprite: its corner at its anchor, its size its own box."""
    ax, ay = n["at"]
    w = n["size"][0] * abs(n["scale"][0])
    h = n["size"][1] * abs(n["scale"][1])
    return [ax, game.h - ay, ax + w, game.h - ay + h]


def aim_for(game, tool, tip, target, follow, limited):
    """A touch point (view coordinates) that puts the tip on the target, or None."""
    a = rect_a(game, tip)
    px, py = tool["at"][0], game.h - tool["at"][1]
    x0, x1 = px + target[0] - a[2], px + target[2] - a[0]
    y0, y1 = py + target[1] - a[3], py + target[3] - a[1]
    bw = tool["size"][0] * tool["scale"][0]
    bh = tool["size"][1] * tool["scale"][1]
    ox, oy = {"finger": (0, 0),
              "hose": (20 / 728 * game.w, -140 / 1024 * game.h),
              "suction": (-0.2 * bw, -0.22 * bh)}[follow]
    x0, x1, y0, y1 = x0 - ox, x1 - ox, y0 - oy, y1 - oy
    if limited:
        y1 = min(y1, 0.51 * game.h - 0.38 * bh - oy)
    x0, y0 = max(x0, 1), max(y0, 1)
    x1, y1 = min(x1, game.w - 1), min(y1, game.h - 1)
    if x0 > x1 or y0 > y1:
        return None
    return ((x0 + x1) / 2, game.h - (y0 + y1) / 2)


# Pictures that tools swap to while held.
IN_USE = {"tray-brush.png": "brush-character.png",
          "bleaching-machine-tray.png": "bleaching-machine-red.png"}


def use_tool(game, texture, tip_texture, target_of, follow="finger", limited=False, moves=3,
             held=None):
    """Picks the tool up by its visible part, drags it onto its target, works `moves`
    times there and lets go. `held` (moves, shoot) takes a picture of the tool at work after
    that many moves, before it is let go. Returns False when the tool or its target is not
    there."""
    tool = first(game.tree(), texture)
    if not tool or not tool["shown"]:
        return False
    x, y, w, h = tool["rect"]
    gx0, gx1 = max(x, 0), min(x + w, game.w)
    gy0, gy1 = max(y, 0), min(y + h, game.h)
    if gx0 >= gx1 or gy0 >= gy1:
        return False
    grab = ((gx0 + gx1) / 2, (gy0 + gy1) / 2)
    game.touch("began", *grab)
    tree = game.tree()  # the tool may show its in-use picture now
    tool = first(tree, texture) or first(tree, IN_USE.get(texture))
    tip = child(tool, tip_texture) if tool else None
    target = target_of(tree)
    aim = aim_for(game, tool, tip, target, follow, limited) if tip and target else None
    if aim is None:
        game.touch("ended", *grab)
        return False
    steps = 20
    for i in range(1, steps + 1):
        game.frame()
        game.touch("moved", grab[0] + (aim[0] - grab[0]) * i / steps,
                   grab[1] + (aim[1] - grab[1]) * i / steps)
    for i in range(moves):
        game.frame()
        game.touch("moved", aim[0] + i % 2, aim[1])
        if held and i + 1 == held[0]:
            game.frame()
            held[1]()
    game.frame()
    game.touch("ended", *aim)
    return True


def mouth_a(game):
    def target(tree):
        character = first(tree, prefix="character-")
        mouth = child(character, prefix="mouth-") if character else None
        return rect_a(game, mouth) if mouth else None
    return target


def box_of(game, texture):
    def target(tree):
        n = first(tree, texture)
        return box(game, n) if n else None
    return target


def dirt_a(game, index):
    def target(tree):
        spots = [n for n in walk(tree) if n.get("texture") == "green-drit.png"]
        spots += [n for n in walk(tree) if n.get("texture") == "green-dirt-2.png"]
        return rect_a(game, spots[index]) if index < len(spots) else None
    return target


def play_brushing_tools(game, shots):
    tip = "black_container.png"
    use_tool(game, "tray-brush.png", tip, mouth_a(game), moves=230,
             held=(120, lambda: shots("brushing")))
    game.step(0.4)
    shots("foam")
    game.step(1.2)
    use_tool(game, "water-hose.png", tip, box_of(game, "brush-foam.png"), "hose", True, 90,
             held=(30, lambda: shots("rinsing")))
    game.step(1.5)
    use_tool(game, "water-sucking.png", tip, box_of(game, "water-drool.png"), "suction", True, 3)
    game.step(0.9)
    shots("suction")


# ---- the drilling screen: each tool held on its spots, the patient zoomed in ----

DRILL_TOOLS = {"drill.png": ("drill.png", "drill-2.png"),
               "injection1.png": ("injection1.png", "injection15.png", "injection2.png"),
               "lazer.png": ("lazer.png", "lazer-2.png")}


def tool_node(tree, texture):
    for t in DRILL_TOOLS[texture]:
        n = first(tree, t)
        if n:
            return n
    return None


def spots_of(tree, texture):
    return [n for n in walk(tree) if n.get("texture") == texture]


def drill_use(game, texture, spots, moves, shots=None, label=None, held=None):
    """Holds the tool, lets the zoom settle (shooting it held, with its hint, as `held`),
    then works each of `spots` (textures with an index) `moves` times, shooting once on
    the way, and lets go."""
    tool = tool_node(game.tree(), texture)
    if not tool or not tool["shown"]:
        return False
    x, y, w, h = tool["rect"]
    grab = ((max(x, 0) + min(x + w, game.w)) / 2, (max(y, 0) + min(y + h, game.h)) / 2)
    game.touch("began", *grab)
    game.frame()
    game.step(0.4)
    last = grab
    if shots and held:
        last = (grab[0], grab[1] - 20)
        game.touch("moved", *last)
        game.step(0.1)
        shots(held)
    for spot_texture, index in spots:
        tree = game.tree()
        tool = tool_node(tree, texture)
        tip = child(tool, "black_container.png") if tool else None
        found = spots_of(tree, spot_texture)
        if not tip or index >= len(found):
            continue
        aim = aim_for(game, tool, tip, rect_a(game, found[index]), "finger", False)
        if aim is None:
            continue
        for i in range(1, 9):
            game.frame()
            game.touch("moved", last[0] + (aim[0] - last[0]) * i / 8,
                       last[1] + (aim[1] - last[1]) * i / 8)
        for i in range(moves):
            game.frame()
            game.touch("moved", aim[0] + i % 2, aim[1])
        last = aim
        if shots and label:
            shots(label)
            label = None
    game.frame()
    game.touch("ended", *last)
    return True


def press_forward(game, shots):
    """Taps the screen's forward button once it shows, and takes the screen that follows."""
    forward = [n for n in game.find("forward.png") if n["shown"]]
    if forward:
        game.tap(forward[0])
    game.step(0.5)
    shots("next")


def play_drilling(game, shots):
    game.step(1.6)
    shots("tools")
    drill_use(game, "drill.png", [("drill-infection.png", 0), ("drill-infection-2.png", 0),
                                  ("drill-infection-3.png", 0)], 1, shots, "drilling", "drill-held")
    game.step(1.2)
    shots("drilled")
    drill_use(game, "injection1.png", [("injection-dirt1.png", 0)], 1)
    game.step(0.8)
    shots("injecting")
    game.step(2.5)
    drill_use(game, "injection1.png", [("injection-dirt-2.png", 0)], 1)
    game.step(3.2)
    shots("injected")
    green = "laser-green-infection.png"
    drill_use(game, "lazer.png", [(green, 0), (green, 1), (green, 2)], 21, shots, "lasering")
    game.step(1.0)
    shots("done")
    press_forward(game, shots)


# ---- the braces screen: every item found in the tree and moved by touch ----

BRACE_CLIPS = [("teeth-clip-uper-left.png", "teeth-clip-uper-left-Small.png"),
               ("teeth-clip-uper-rite.png", "teeth-clip-uper-rite-Small.png"),
               ("teeth-clip-lower-left.png", "teeth-clip-lower-left-Small.png"),
               ("teeth-clip-lower-rite.png", "teeth-clip-lower-rite-Small.png")]
GLUE_MARKS = ("small_circle.png", "glue-teeth.png")


def marks(tree, textures):
    """The tooth marks in slot order; those still at the origin have no tooth here."""
    return [n for n in walk(tree) if n.get("texture") in textures]


def on_tooth(game, n):
    return n["at"] != [0, game.h] and n["at"] != [0.0, float(game.h)]


def braces_drag_item(game, texture, target):
    """Drags a clip or a wire by its middle so that its middle lands on `target` (view)."""
    item = first(game.tree(), texture)
    if not item or not item["shown"]:
        return False
    game.cmd("drag", **{"from": item["center"], "to": list(target), "steps": 12})
    return True


def braces_work_slots(game, texture, textures, pause, shot=None):
    """Leads a slot tool's tip over every bare mark on a tooth, one move each; `shot`, if
    given, is taken on the way to the first mark (the tool held, its hint shown)."""
    tree = game.tree()
    tool = first(tree, texture)
    if not tool or not tool["shown"]:
        return False
    tip = child(tool, "black_container.png")
    a = rect_a(game, tip)
    # The tip's rectangle centre, from the tool's position, in view coordinates.
    off = ((a[0] + a[2]) / 2 - tool["at"][0], (game.h - (a[1] + a[3]) / 2) - tool["at"][1])
    grab = tool["center"]
    game.touch("began", *grab)
    game.frame()
    for n in marks(tree, textures):
        if not on_tooth(game, n) or n["visible"]:
            continue
        if shot:
            to = (n["at"][0] - off[0], n["at"][1] - off[1])
            game.touch("moved", (grab[0] + to[0]) / 2, (grab[1] + to[1]) / 2)
            game.step(0.1)
            shot()
            shot = None
        game.touch("moved", n["at"][0] - off[0], n["at"][1] - off[1])
        game.step(pause)
    game.frame()
    game.touch("ended", n["at"][0] - off[0], n["at"][1] - off[1])
    return True


def play_braces(game, shots):
    game.step(1.2)
    shots("clips")
    tree = game.tree()
    for clip, fitted in BRACE_CLIPS:
        target = first(tree, fitted)
        if target:
            braces_drag_item(game, clip, target["center"])
        game.step(0.1)
    game.step(1.2)
    shots("glue")
    braces_work_slots(game, "glue.png", GLUE_MARKS, 0.05, lambda: shots("gluing"))
    game.step(0.3)
    shots("glued")
    game.step(0.6)
    braces_work_slots(game, "hooks.png", ("teeth-hook.png",), 0.7, lambda: shots("hooking"))
    game.step(1.5)
    shots("wires")
    tree = game.tree()
    glue = marks(tree, GLUE_MARKS)
    braces_drag_item(game, "teeth-uper-wire.png", glue[0]["at"])
    game.step(0.1)
    braces_drag_item(game, "teeth-wire-lower.png", glue[6]["at"])
    game.step(1.5)
    shots("weld")
    braces_work_slots(game, "weld.png", ("teeth-hook-holder.png",), 0.7, lambda: shots("welding"))
    game.step(1.5)
    shots("done")
    press_forward(game, shots)


# ---- the screens ----

# Each patient's selection button and stored keys.
PATIENTS = {
    1: {"button": "Dadezu.png", "diag": "char1Diag", "first": "playingFirst", "mouth": "mouthNumber"},
    2: {"button": "Ziza.png", "diag": "char2Diag", "first": "playingFirst2", "mouth": "mouthNumber2"},
}


def to_selection(game):
    game.step(1.5)
    play = game.find("play.png")
    if not play:
        raise DriverError("no play button on the title screen")
    game.tap(play[0])
    game.step(1.5)


def pick_patient(game, patient=1):
    to_selection(game)
    game.tap(game.find(PATIENTS[patient]["button"])[0])
    game.step(1.0)


def sheet(binary, outdir, width, height, patient=1):
    folder = os.path.join(outdir, f"{width}x{height}")
    os.makedirs(folder, exist_ok=True)
    count = [0]
    notes = []

    def run(store, body):
        game = Game(binary, width, height, store)
        try:
            def shots(name):
                count[0] += 1
                path = os.path.join(folder, f"{count[0]:02d}-{game.scene() or 'none'}-{name}.png")
                game.shot(path)
                notes.append(path)
            body(game, shots)
        except DriverError as e:
            print(f"  {width}x{height}: {e}", file=sys.stderr)
        finally:
            game.close()

    def title(game, shots):
        game.step(2.0)
        shots("title")

    def selection(game, shots):
        to_selection(game)
        shots("selection")
        setting = [n for n in game.find("setting.png") if n["shown"]]
        if setting:
            game.tap(setting[0])
            game.step(0.8)
            shots("settings-open")

    def diagnosis(game, shots):
        pick_patient(game, patient)
        game.step(6.3)
        shots("xray")
        game.step(5.8)  # half way through the second line
        shots("typing")
        game.step(5.9)
        shots("typed")

    def brushing(game, shots):
        pick_patient(game, patient)
        game.step(2.5)
        shots("remover")
        tip = "black_container.png"
        for i in range(4):
            held = (2, lambda: shots("scraping")) if i == 0 else None
            use_tool(game, "green-dirt-remover.png", tip, dirt_a(game, i), held=held)
            game.step(1.0)
        game.step(3.5)
        shots("tools")
        play_brushing_tools(game, shots)
        game.step(3.5)
        shots("machine")
        use_tool(game, "bleaching-machine-tray.png", "bleaching-machine-lite.png", mouth_a(game))
        game.step(2.0)
        shots("bleaching")
        game.step(3.0)
        shots("bleached")
        first_touch = game.find("game-bg.png")
        if first_touch:
            game.tap(first_touch[0])
        game.step(2.0)
        shots("next")

    def cleaning(game, shots):
        pick_patient(game, patient)
        game.step(3.5)
        shots("tools")
        play_brushing_tools(game, shots)
        game.step(1.0)
        shots("rinsed")
        game.step(2.5)
        shots("next")

    def drilling(game, shots):
        game.step(0.5)
        game.cmd("open", screen="drill")
        play_drilling(game, shots)

    def braces(game, shots):
        game.step(0.5)
        game.cmd("open", screen="wire")
        play_braces(game, shots)

    def final(game, shots):
        pick_patient(game, patient)
        game.step(3.0)
        shots("final")

    run({}, title)
    run({}, selection)
    run({}, diagnosis)
    keys = PATIENTS[patient]
    run({keys["diag"]: ("bool", False)}, brushing)
    run({keys["diag"]: ("bool", False), keys["first"]: ("bool", False),
         keys["mouth"]: ("int", 5)}, cleaning)
    run({"characerSelect": ("int", patient), keys["mouth"]: ("int", 1)}, drilling)
    run({"characerSelect": ("int", patient), keys["mouth"]: ("int", 4)}, braces)
    run({keys["diag"]: ("bool", False), keys["mouth"]: ("int", 9)}, final)
    return notes


# The README's gallery: one moment of each screen.
DOCS = [("title", "HelloWorld-title"), ("selection", "BraceSelection-selection"),
        ("diagnosis", "DiagnosisBrace-xray"), ("brushing", "BrushBrace-bleached"),
        ("cleaning", "CleanBrace-rinsing"), ("drilling", "DrillBrace-drilling"),
        ("braces", "WireBrace-done"), ("final", "FinalBrace-final")]
DOCS_WIDTH = 192


def write_docs(paths, docs):
    """Scales each screen's chosen picture down into `docs` with rsvg-convert."""
    os.makedirs(docs, exist_ok=True)
    for name, moment in DOCS:
        found = [p for p in paths if os.path.basename(p).split("-", 1)[1] == moment + ".png"]
        if not found:
            print(f"  no {moment} picture for the gallery", file=sys.stderr)
            continue
        source = os.path.abspath(found[0])
        with open(source, "rb") as f:
            head = f.read(24)
        w, h = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
        height = round(h * DOCS_WIDTH / w)
        wrapper = os.path.join(os.path.dirname(source), "_docs.svg")
        with open(wrapper, "w") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{DOCS_WIDTH}" height="{height}">'
                    f'<image width="{DOCS_WIDTH}" height="{height}" href="{os.path.basename(source)}"/>'
                    "</svg>")
        target = os.path.join(docs, name + ".png")
        subprocess.run(["rsvg-convert", "--output", target, wrapper], check=True)
        os.remove(wrapper)
        print(target)


def main(argv):
    docs = None
    if "--docs" in argv:
        at = argv.index("--docs")
        if at + 1 >= len(argv):
            print(__doc__, file=sys.stderr)
            return 2
        docs = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
    patient = 1
    if "--patient" in argv:
        at = argv.index("--patient")
        if at + 1 >= len(argv) or argv[at + 1] not in ("1", "2"):
            print(__doc__, file=sys.stderr)
            return 2
        patient = int(argv[at + 1])
        argv = argv[:at] + argv[at + 2:]
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    binary, outdir, sizes = argv[1], argv[2], argv[3:]
    first_paths = None
    for size in sizes:
        try:
            width, height = (int(v) for v in size.lower().split("x"))
        except ValueError:
            print(f"not a size: {size} (want WxH)", file=sys.stderr)
            return 2
        paths = sheet(binary, outdir, width, height, patient)
        first_paths = paths if first_paths is None else first_paths
        for path in paths:
            print(path)
    if docs:
        write_docs(first_paths, docs)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
