// The phone side of the link: polls /pull for the strings the TV queued and shows them, and sends the buttons'
// ops to /push. The TV decodes an op twice, so it is encoded twice here to arrive unchanged.
// A page opened as simple.html#autopush=<op> sends that op once after its first successful poll (tests).
(function () {
  "use strict";
  var statusLine = document.getElementById("status");
  var list = document.getElementById("messages");
  var autopush = null;
  var match = /(?:^#|&)autopush=([^&]*)/.exec(location.hash);
  if (match) autopush = decodeURIComponent(match[1]);

  function show(text) {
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
