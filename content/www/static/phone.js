// The phone side of the link: polls /pull for the strings the TV queued and shows them, and sends the buttons'
// ops to /push. The TV decodes an op twice, so it is encoded twice here to arrive unchanged.
// A pushed text that is a JSON array of strings (a game's choices, such as the initials of a question) shows as one
// button per string, replacing the choices shown before; a press sends that string as the op.
// A page opened as simple.html#autopush=<op> sends that op once after its first successful poll, and one opened as
// simple.html#autochoose=<op> presses the choice <op> once it shows (tests).
(function () {
  "use strict";
  var statusLine = document.getElementById("status");
  var list = document.getElementById("messages");
  var choices = document.getElementById("choices");
  var autopush = null;
  var match = /(?:^#|&)autopush=([^&]*)/.exec(location.hash);
  if (match) autopush = decodeURIComponent(match[1]);
  var autochoose = null;
  match = /(?:^#|&)autochoose=([^&]*)/.exec(location.hash);
  if (match) autochoose = decodeURIComponent(match[1]);

  // The strings of a JSON array of strings, or null for any other text.
  function choiceList(text) {
    if (typeof text !== "string" || text.charAt(0) !== "[") return null;
    try {
      var parsed = JSON.parse(text);
      if (!Array.isArray(parsed) || !parsed.every(function (item) { return typeof item === "string"; })) return null;
      return parsed;
    } catch (e) {
      return null;
    }
  }

  function showChoices(ops) {
    while (choices.firstChild) choices.removeChild(choices.firstChild);
    ops.forEach(function (op) {
      var button = document.createElement("button");
      button.type = "button";
      button.className = "choice";
      button.textContent = op;  // text only: what the TV sends is never markup here
      button.setAttribute("data-op", op);
      button.addEventListener("click", function () {
        while (choices.firstChild) choices.removeChild(choices.firstChild);
        push(op);
      });
      choices.appendChild(button);
    });
    if (autochoose !== null && ops.indexOf(autochoose) >= 0) {
      var op = autochoose;
      autochoose = null;
      choices.querySelector('button[data-op="' + CSS.escape(op) + '"]').click();
    }
  }

  function show(text) {
    var offered = choiceList(text);
    if (offered) {
      showChoices(offered);
      return;
    }
    var item = document.createElement("li");
    item.textContent = text === null ? "" : String(text);
    list.appendChild(item);
  }

  function push(op) {
    return fetch("/push?op=" + encodeURIComponent(encodeURIComponent(op)), { cache: "no-store" })
      .then(function (reply) {
        statusLine.textContent = reply.ok ? "sent " + op : "not sent (" + reply.status + ")";
        if (reply.ok) document.body.setAttribute("data-pushed", op);
      })
      .catch(function () { statusLine.textContent = "offline"; });
  }

  // Only after a poll that got the queue does the page push.
  function onQueue(items) {
    items.forEach(show);
    if (autopush !== null) {
      var op = autopush;
      autopush = null;
      return push(op);
    }
  }

  Array.prototype.forEach.call(document.querySelectorAll("#buttons button"), function (button) {
    button.addEventListener("click", function () { push(button.getAttribute("data-op")); });
  });
  PhoneLink.poll(statusLine, onQueue);
})();
