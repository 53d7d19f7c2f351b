// The phone side of the writing game: polls /pull for the unit's keys (one queued string holds their JSON array),
// lets the child write one key at a time on the pad with a finger or a pen, and posts the drawing as the body of
// /push: {"pinyin": the chosen key, "lines": the strokes, each a list of [x, y] points}. Points are in the pad's
// own units, 800 across and 600 down from its top left corner, whatever size the pad is shown at; the TV takes
// at most 64 strokes of at most 2,000 points (20,000 in all), so the pad keeps to those.
// A page opened as write_pinyin.html#autowrite=<key> posts one scripted drawing of that key after its first poll
// that got the queue (tests).
(function () {
  "use strict";
  var WIDTH = 800, HEIGHT = 600;
  var MAX_STROKES = 64, MAX_STROKE_POINTS = 2000, MAX_POINTS = 20000;
  var MIN_STEP = 2;  // pad units between kept points
  var statusLine = document.getElementById("status");
  var keyList = document.getElementById("keys");
  var pad = document.getElementById("pad");
  var ink = pad.getContext("2d");
  var strokes = [];
  var current = null;
  var chosen = null;
  var autowrite = null;
  var match = /(?:^#|&)autowrite=([^&]*)/.exec(location.hash);
  if (match) autowrite = decodeURIComponent(match[1]);

  // Scripted drawings, in pad units: a letter drawn as a child might, stroke by stroke.
  function arc(cx, cy, r, from, to) {
    var points = [], steps = Math.ceil(Math.abs(to - from) / 6);
    for (var i = 0; i <= steps; i++) {
      var a = (from + (to - from) * i / steps) * Math.PI / 180;
      points.push([Math.round(cx + r * Math.cos(a)), Math.round(cy - r * Math.sin(a))]);
    }
    return points;
  }
  var SCRIPTED = {
    b: [[[300, 120], [300, 220], [300, 320], [300, 420], [300, 480]], arc(380, 400, 80, 160, -160)],
    m: [[[240, 300], [240, 480]], arc(300, 350, 60, 180, 0).concat([[360, 480]]),
        arc(420, 350, 60, 180, 0).concat([[480, 480]])],
    o: [arc(400, 390, 90, 90, 450)]
  };
  function scripted(key) {
    if (SCRIPTED[key]) return SCRIPTED[key];
    return key.split("").map(function (letter, i) { return arc(200 + i * 150, 390, 60, 0, 300); });
  }

  function countPoints() {
    return strokes.reduce(function (n, s) { return n + s.length; }, 0);
  }

  function redraw() {
    ink.clearRect(0, 0, WIDTH, HEIGHT);
    ink.strokeStyle = "#dde8f3";
    ink.lineWidth = 2;
    [150, 300, 480].forEach(function (y) {
      ink.beginPath();
      ink.moveTo(0, y);
      ink.lineTo(WIDTH, y);
      ink.stroke();
    });
    ink.strokeStyle = "#222";
    ink.lineWidth = 12;
    ink.lineCap = ink.lineJoin = "round";
    strokes.forEach(function (stroke) {
      ink.beginPath();
      stroke.forEach(function (p, i) { if (i) ink.lineTo(p[0], p[1]); else ink.moveTo(p[0], p[1]); });
      if (stroke.length === 1) ink.lineTo(stroke[0][0] + 0.1, stroke[0][1]);
      ink.stroke();
    });
  }

  // A pointer position in pad units, kept inside the pad.
  function padPoint(clientX, clientY) {
    var box = pad.getBoundingClientRect();
    var x = (clientX - box.left) / box.width * WIDTH, y = (clientY - box.top) / box.height * HEIGHT;
    return [Math.round(Math.min(WIDTH, Math.max(0, x))), Math.round(Math.min(HEIGHT, Math.max(0, y)))];
  }

  function begin(point) {
    if (strokes.length >= MAX_STROKES || countPoints() >= MAX_POINTS) return;
    current = [point];
    strokes.push(current);
    redraw();
  }
  function extend(point) {
    if (!current || current.length >= MAX_STROKE_POINTS || countPoints() >= MAX_POINTS) return;
    var last = current[current.length - 1];
    if (Math.abs(point[0] - last[0]) + Math.abs(point[1] - last[1]) < MIN_STEP) return;
    current.push(point);
    redraw();
  }
  function end() { current = null; }

  if (window.PointerEvent) {
    pad.addEventListener("pointerdown", function (e) {
      pad.setPointerCapture(e.pointerId);
      begin(padPoint(e.clientX, e.clientY));
      e.preventDefault();
    });
    pad.addEventListener("pointermove", function (e) { if (current) extend(padPoint(e.clientX, e.clientY)); });
    pad.addEventListener("pointerup", end);
    pad.addEventListener("pointercancel", end);
  } else {
    pad.addEventListener("touchstart", function (e) {
      begin(padPoint(e.touches[0].clientX, e.touches[0].clientY));
      e.preventDefault();
    });
    pad.addEventListener("touchmove", function (e) {
      extend(padPoint(e.touches[0].clientX, e.touches[0].clientY));
      e.preventDefault();
    });
    pad.addEventListener("touchend", end);
  }

  function choose(key) {
    chosen = key;
    Array.prototype.forEach.call(keyList.children, function (button) {
      button.className = button.textContent === key ? "chosen" : "";
    });
  }

  function showKeys(keys) {
    keyList.textContent = "";
    keys.forEach(function (key) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = key;
      button.addEventListener("click", function () { choose(key); });
      keyList.appendChild(button);
    });
    if (keys.length && keys.indexOf(chosen) < 0) choose(keys[0]);
  }

  // The unit's keys: the pulled string that is the JSON text of an array of strings.
  function keysIn(items) {
    for (var i = 0; i < items.length; i++) {
      if (typeof items[i] !== "string") continue;
      try {
        var keys = JSON.parse(items[i]);
        if (Array.isArray(keys) && keys.every(function (k) { return typeof k === "string"; })) return keys;
      } catch (ignored) {}
    }
    return null;
  }

  function send(key, lines) {
    var body = JSON.stringify({ pinyin: key, lines: lines });
    return fetch("/push", { method: "POST", body: body, cache: "no-store" })
      .then(function (reply) {
        statusLine.textContent = reply.ok ? "sent " + key : "not sent (" + reply.status + ")";
        if (reply.ok) document.body.setAttribute("data-sent", key + ":" + lines.length);
      })
      .catch(function () { statusLine.textContent = "offline"; });
  }

  document.getElementById("clear").addEventListener("click", function () {
    strokes = [];
    redraw();
  });
  document.getElementById("send").addEventListener("click", function () {
    if (!chosen) return;
    var lines = strokes;
    strokes = [];
    redraw();
    send(chosen, lines);
  });

  // Only after a poll that got the queue does the page send.
  function onQueue(items) {
    var keys = keysIn(items);
    if (keys) showKeys(keys);
    if (autowrite !== null) {
      var key = autowrite;
      autowrite = null;
      choose(key);
      strokes = scripted(key).map(function (s) { return s.slice(); });
      redraw();
      return send(key, strokes);
    }
  }

  redraw();
  PhoneLink.poll(statusLine, onQueue);
})();
