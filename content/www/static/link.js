// The phone link's poll, shared by the phone pages: fetches /pull every 500 ms and says on the status line what
// came ("connected", "no answer (404)", "bad answer", "offline"). Only a poll that got the queue counts as
// connected, and only its queue (a JSON array) reaches onQueue; a promise onQueue returns is awaited before the
// next poll.
window.PhoneLink = (function () {
  "use strict";
  var POLL_MS = 500;

  // A poll that reached a server but got no queue from it: the status line says what came instead.
  function NoQueue(message) { this.message = message; }

  function poll(statusLine, onQueue) {
    fetch("/pull", { cache: "no-store" })
      .then(function (reply) {
        if (!reply.ok) throw new NoQueue("no answer (" + reply.status + ")");
        return reply.json().catch(function () { throw new NoQueue("bad answer"); });
      })
      .then(function (items) {
        if (!Array.isArray(items)) throw new NoQueue("bad answer");
        statusLine.textContent = "connected";
        return onQueue(items);
      })
      .catch(function (error) { statusLine.textContent = error instanceof NoQueue ? error.message : "offline"; })
      .then(function () { setTimeout(function () { poll(statusLine, onQueue); }, POLL_MS); });
  }

  return { poll: poll };
})();
