/*
 * Builds the tail of the editor page as one string: static markup, the file's texts as JSON and
 * the browser script that works on them. The script reads the JSON once, then keeps its own state:
 * the file's values, the unsaved edits laid over them, the revision and the server's last answer.
 * Typing redraws the controls of that key and posts all unsaved edits to /api/check, whose answer
 * sets states, problems and totals and puts refused texts back. Saving posts the same set to
 * /api/save, takes over the new revision and checks again. Markup and script are tied together by
 * element ids.
 */
#include "engine/edit/Page.h"

namespace Engine::EditPage {

namespace {

// Nothing here comes from a file: the texts reach the page only through the data element and are
// put into it as text nodes.
constexpr const char* Markup = R"html(
<style>
body { padding-top: 44px; }
#ed-bar { position: fixed; top: 0; left: 0; right: 0; z-index: 10; display: flex; gap: 12px; align-items: center;
          padding: 6px 16px; background: #f7f7f7; border-bottom: 1px solid #bbb; }
#ed-search { width: 280px; }
#ed-status[data-bad] { color: #b00; font-weight: bold; }
#ed-banner { position: fixed; top: 44px; left: 16px; right: 16px; z-index: 11; padding: 8px 12px; background: #fff4c4;
             border: 1px solid #c9a400; box-shadow: 2px 2px 6px #999; }
#ed-panel { width: 340px; background: #fff; border: 2px solid #2a5db0; box-shadow: 2px 2px 6px #999; padding: 8px;
            font-size: 12px; align-self: flex-start; }
#ed-panel textarea { width: 100%; font: 13px Tahoma, "Liberation Sans", Arial, sans-serif; }
.ed-key { font-weight: bold; font-family: monospace; margin-bottom: 4px; }
.ed-label { display: block; color: #555; margin-top: 6px; }
.ed-english { white-space: pre-wrap; background: #f0f0f0; padding: 2px 4px; }
.ed-refused { color: #b00; font-weight: bold; }
#ed-panel[data-fit="no"] .ed-width { color: #b00; font-weight: bold; }
.ed-problems li { color: #a00; }
.ed-keys { color: #666; margin-top: 6px; font-size: 11px; }
.c[data-key] { cursor: pointer; }
.c.ed-current { outline: 3px solid #2a5db0 !important; outline-offset: 0; }
[data-search-out] { display: none !important; }
</style>
<div id="ed-bar">
<input id="ed-search" type="search" placeholder="Search key, English or translation" aria-label="Search">
<span><b id="ed-translated">?</b> translated &middot; <b id="ed-untranslated">?</b> untranslated &middot;
<b id="ed-problem-texts">?</b> with problems &middot; <b id="ed-unsaved">0</b> unsaved</span>
<button id="ed-save" type="button">Save (Ctrl+S)</button>
<span id="ed-status" role="status"></span>
</div>
<div id="ed-banner" hidden><span id="ed-banner-text"></span>
<button id="ed-banner-yes" type="button"></button> <button id="ed-banner-no" type="button"></button></div>
<div id="ed-panel" hidden>
<div class="ed-key" id="ed-key"></div>
<span class="ed-label">English</span><div id="ed-english" class="ed-english"></div>
<label class="ed-label" for="ed-text">Translation</label>
<textarea id="ed-text" rows="3"></textarea>
<div id="ed-refused" class="ed-refused" role="alert"></div>
<div id="ed-width" class="ed-width"></div>
<ul id="ed-problems" class="ed-problems"></ul>
<div class="ed-keys">Alt+&darr;/&uarr; next/previous &middot; Alt+U next untranslated &middot; Alt+P next with a problem
&middot; Ctrl+S save &middot; Esc close</div>
</div>
)html";

// An edit stays in `edits` until it is saved or typed back to the file's value; a null value means
// the key is not in the file, and its English is shown. check() numbers its requests with `seq`
// and drops an answer that is no longer the newest, which would otherwise overwrite later typing.
// save() raises `seq` too, so a check already under way is ignored. After a save only edits still
// equal to what was sent are cleared: with "ab" sent and "abc" typed meanwhile, the file's value
// becomes "ab" and "abc" remains unsaved.
constexpr const char* Script = R"js(
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };
  var data = JSON.parse($("editor-data").textContent);
  var byKey = {};
  data.texts.forEach(function (t) { byKey[t.key] = t; });
  var revision = data.revision, storageKey = "lumaro-ps3-edit:" + data.storage;
  var edits = {};     // key -> text as typed, not saved yet
  var last = null;    // the server's last answer
  var current = null, seq = 0, gone = false, offered = null;
  var panel = $("ed-panel"), area = $("ed-text");

  function norm(t) { return t === null ? "" : t.replace(/\r\n/g, "\n"); }
  function controlsOf(key) { return document.querySelectorAll('.c[data-key="' + CSS.escape(key) + '"]'); }
  function valueOf(key) { return key in edits ? edits[key] : byKey[key].value; }
  function shownOf(key) { var v = valueOf(key); return v === null ? byKey[key].english : v; }
  // Line breaks go back to the file as the text had them.
  function toFile(key, text) {
    var t = byKey[key];
    return /\r\n/.test((t.value || "") + t.english) ? text.replace(/\r?\n/g, "\r\n") : text;
  }

  function status(text, bad) {
    $("ed-status").textContent = text;
    $("ed-status").toggleAttribute("data-bad", !!bad);
  }

  function banner(text, yes, onYes, no, onNo) {
    $("ed-banner-text").textContent = text;
    [[$("ed-banner-yes"), yes, onYes], [$("ed-banner-no"), no, onNo]].forEach(function (b) {
      b[0].hidden = !b[1];
      b[0].textContent = b[1] || "";
      b[0].onclick = function () { $("ed-banner").hidden = true; if (b[2]) b[2](); };
    });
    $("ed-banner").hidden = false;
  }

  function store() {
    var all = Object.assign({}, offered ? offered.edits : {}, edits);
    try {
      if (Object.keys(all).length)
        localStorage.setItem(storageKey, JSON.stringify({ revision: revision, edits: all, when: new Date().toISOString() }));
      else
        localStorage.removeItem(storageKey);
    } catch (e) { /* a browser that keeps nothing: the edits live as long as the page */ }
    $("ed-unsaved").textContent = String(Object.keys(edits).length);
  }

  // A caption as its window shows it: "&x" underlines x, "&&" is "&"; line breaks only in messages.
  function draw(span, text, keepBreaks) {
    span.textContent = "";
    var plain = "", chars = Array.from(text.replace(/\r\n/g, "\n"));
    var flush = function () { if (plain) span.appendChild(document.createTextNode(plain)); plain = ""; };
    for (var i = 0; i < chars.length; ++i) {
      var ch = chars[i];
      if (ch === "\r" || ch === "\n") {
        plain += keepBreaks ? "\n" : " ";
      } else if (ch === "&" && i + 1 < chars.length) {
        if (chars[i + 1] === "&") { plain += "&"; } else {
          flush();
          var u = document.createElement("u");
          u.textContent = chars[i + 1];
          span.appendChild(u);
        }
        ++i;
      } else if (ch !== "&") {
        plain += ch;
      }
    }
    flush();
  }

  function measure(c) {
    if (!c.hasAttribute("data-fixed") || !c.getClientRects().length) return null;
    var cs = getComputedStyle(c);
    var room = c.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
    var need = c.firstElementChild.getBoundingClientRect().width;
    c.dataset.fit = need > room + 0.5 ? "no" : "yes";
    return { need: need, room: room };
  }

  function countOverflow() {
    var over = new Set();
    document.querySelectorAll('.c[data-fit="no"]').forEach(function (c) { over.add(c.dataset.key); });
    $("n-overflow").textContent = String(over.size);
  }

  function redraw(key) {
    controlsOf(key).forEach(function (c) {
      draw(c.firstElementChild, shownOf(key), c.classList.contains("k-message"));
      measure(c);
    });
    countOverflow();
    countProblems();
  }

  // Texts with a finding of check, or measured too wide here.
  function countProblems() {
    var keys = new Set(last ? Object.keys(last.problems) : []);
    document.querySelectorAll('.c[data-fit="no"]').forEach(function (c) { keys.add(c.dataset.key); });
    $("ed-problem-texts").textContent = String(keys.size);
  }

  function showPanel() {
    if (!current) return;
    var key = current.dataset.key, m = measure(current);
    panel.dataset.fit = m && m.need > m.room + 0.5 ? "no" : "yes";
    $("ed-width").textContent = m ? "Width: " + Math.ceil(m.need) + " px of text, " + Math.floor(m.room) +
      " px of room: " + (panel.dataset.fit === "no" ? "does not fit" : "fits") :
      "Width: this control grows with its text";
    var list = $("ed-problems");
    list.textContent = "";
    ((last && last.problems[key]) || []).concat((last && last.estimates[key]) || []).forEach(function (p) {
      var li = document.createElement("li");
      li.textContent = p;
      list.appendChild(li);
    });
    panel.dataset.problems = String(list.children.length);
  }

  function stateLabel(s) { return s === "equal" ? "left equal" : s; }

  function apply(a) {
    last = a;
    Object.keys(a.refused).forEach(function (k) {
      var kept = a.refused[k].kept;
      if (kept === norm(byKey[k].value) || (kept === "" && byKey[k].value === null)) delete edits[k]; else edits[k] = kept;
      if (current && current.dataset.key === k) {
        var at = area.selectionStart - (area.value.length - kept.length);
        area.value = kept;
        area.setSelectionRange(Math.max(0, at), Math.max(0, at));
        $("ed-refused").textContent = "Refused: " + a.refused[k].reason;
        panel.dataset.refused = "yes";
      }
      redraw(k);
    });
    if (Object.keys(a.refused).length) check();
    Object.keys(a.states).forEach(function (k) {
      controlsOf(k).forEach(function (c) { c.dataset.state = a.states[k]; });
    });
    document.querySelectorAll(".c[data-key]").forEach(function (c) {
      var k = c.dataset.key, p = a.problems[k] || [];
      if (p.length) c.dataset.problem = String(p.length); else c.removeAttribute("data-problem");
      c.title = "Key: " + k + "\nEnglish: " + byKey[k].english + "\nState: " + stateLabel(c.dataset.state) +
        p.map(function (m) { return "\nProblem: " + m; }).join("");
    });
    var t = a.total;
    $("n-translated").textContent = String(t.translated);
    $("n-equal").textContent = String(t.equal);
    $("n-missing").textContent = String(t.missing);
    $("n-problems").textContent = String(a.findings);
    $("ed-translated").textContent = String(t.translated);
    $("ed-untranslated").textContent = String(t.texts - t.translated);
    countProblems();
    store();
    showPanel();
  }

  function serverGone() {
    if (gone) return;
    gone = true;
    store();
    document.body.dataset.server = "gone";
    var n = Object.keys(edits).length;
    banner("The editor's server is gone (lumaro-ps3 edit stopped). " + (n ? n + " unsaved edit" + (n === 1 ? " is" : "s are") +
      " kept in this browser: start lumaro-ps3 edit " + data.file + " again and open its address to get them back." :
      "Nothing is left unsaved."));
  }

  function post(path, stateKeys) {
    var form = new FormData();
    form.append("revision", revision);
    (stateKeys || []).forEach(function (k) { form.append("state", k); });
    Object.keys(edits).forEach(function (k) { form.append("t." + k, toFile(k, edits[k])); });
    return fetch(path, { method: "POST", body: form, credentials: "same-origin" }).then(function (r) {
      return r.json().then(function (body) { return { status: r.status, body: body }; });
    }, function (e) { serverGone(); throw e; });
  }

  function conflict(message) {
    document.body.dataset.conflict = "yes";
    store();
    banner(message, "Reload", function () { location.reload(); }, "Keep editing");
  }

  function check(stateKeys) {
    var mine = ++seq;
    document.body.dataset.pending = "yes";
    return post("/api/check", stateKeys).then(function (r) {
      if (mine !== seq) return;
      document.body.dataset.pending = "no";
      if (r.status === 409) return conflict(r.body.error);
      if (r.status !== 200) return status(r.body.error, true);
      apply(r.body);
    }, function () {});
  }

  function save() {
    if (!Object.keys(edits).length) return status("Nothing to save");
    var sent = Object.assign({}, edits);
    ++seq;
    status("Saving...");
    post("/api/save").then(function (r) {
      if (r.status === 409) return conflict(r.body.error);
      if (r.status !== 200) return status(r.body.error, true);
      Object.keys(sent).forEach(function (k) {
        byKey[k].value = toFile(k, sent[k]);
        if (edits[k] === sent[k]) delete edits[k];
      });
      revision = r.body.revision;
      store();
      status("Saved " + r.body.saved + " text" + (r.body.saved === 1 ? "" : "s") + " to " + data.file);
      document.body.dataset.saves = String(Number(document.body.dataset.saves || 0) + 1);
      check(Object.keys(sent));
    }, function () { status("Not saved: the server is gone", true); });
  }

  function open(c) {
    if (current) current.classList.remove("ed-current");
    current = c;
    c.classList.add("ed-current");
    var key = c.dataset.key, v = valueOf(key);
    $("ed-key").textContent = key;
    $("ed-english").textContent = byKey[key].english;
    area.value = norm(v);
    area.placeholder = v === null ? "(not in the file: the library shows its English)" : "";
    $("ed-refused").textContent = "";
    delete panel.dataset.refused;
    (c.closest(".win") || c).after(panel);
    panel.hidden = false;
    showPanel();
    c.scrollIntoView({ block: "nearest" });
    area.focus();
  }

  function close() {
    if (current) current.classList.remove("ed-current");
    current = null;
    panel.hidden = true;
  }

  area.addEventListener("input", function () {
    if (!current) return;
    var key = current.dataset.key, v = area.value;
    if (v === norm(byKey[key].value) && (v !== "" || byKey[key].value !== null)) delete edits[key];
    else if (v === "" && byKey[key].value === null) delete edits[key];
    else edits[key] = v;
    $("ed-refused").textContent = "";
    delete panel.dataset.refused;
    redraw(key);
    showPanel();
    store();
    check();
  });

  function visible() {
    return Array.prototype.filter.call(document.querySelectorAll(".c[data-key]"),
                                       function (c) { return c.getClientRects().length > 0; });
  }
  function go(step, wanted, what) {
    var list = visible(), at = current ? list.indexOf(current) : (step > 0 ? -1 : list.length);
    for (var n = 1; n <= list.length; ++n) {
      var c = list[((at + step * n) % list.length + list.length) % list.length];
      if (!wanted || wanted(c)) return open(c);
    }
    status("No " + (what || "text") + " shown");
  }
  function untranslated(c) { return c.dataset.state !== "translated"; }
  function withProblem(c) { return c.hasAttribute("data-problem") || c.dataset.fit === "no"; }

  document.addEventListener("keydown", function (e) {
    if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key === "s" || e.key === "S")) {
      e.preventDefault();
      save();
    } else if (e.altKey && !e.ctrlKey && !e.metaKey) {
      var moves = { ArrowDown: [1], ArrowUp: [-1], KeyU: [1, untranslated, "untranslated text"],
                    KeyP: [1, withProblem, "text with a problem"] };
      var m = moves[e.key] || moves[e.code];
      if (m) { e.preventDefault(); go(m[0], m[1], m[2]); }
    } else if (e.key === "Escape" && current) {
      close();
    }
  });
  document.addEventListener("click", function (e) {
    var c = e.target.closest && e.target.closest(".c[data-key]");
    if (c) open(c);
  });
  $("ed-save").addEventListener("click", save);

  $("ed-search").addEventListener("input", function () {
    var q = this.value.trim().toLowerCase();
    var has = function (t) { return t !== null && (t.toLowerCase().indexOf(q) >= 0 || t.replace(/&/g, "").toLowerCase().indexOf(q) >= 0); };
    document.querySelectorAll(".c[data-key]").forEach(function (c) {
      var k = c.dataset.key;
      c.toggleAttribute("data-search-out", !!q && !(has(k) || has(byKey[k].english) || has(valueOf(k))));
    });
    document.querySelectorAll(".win").forEach(function (w) {
      w.toggleAttribute("data-search-out", !!q && !w.querySelector(".c[data-key]:not([data-search-out])"));
    });
    document.querySelectorAll(".area").forEach(function (s) {
      s.toggleAttribute("data-search-out", !!q && !s.querySelector(".win:not([data-search-out])"));
    });
  });

  setInterval(function () {
    if (!gone) fetch("/api/ping", { credentials: "same-origin" }).then(function (r) { if (!r.ok) serverGone(); }, serverGone);
  }, 2000);

  // Edits an earlier session of this file left unsaved, offered until taken or dropped.
  var kept = null;
  try { kept = JSON.parse(localStorage.getItem(storageKey) || "null"); } catch (e) { kept = null; }
  if (kept && kept.edits) {
    var keys = Object.keys(kept.edits).filter(function (k) {
      return byKey[k] && typeof kept.edits[k] === "string" && kept.edits[k] !== norm(byKey[k].value);
    });
    if (keys.length) {
      offered = kept;
      document.body.dataset.offer = String(keys.length);
      banner(keys.length + " unsaved edit" + (keys.length === 1 ? "" : "s") + " of " + data.file +
        " from an earlier session (" + kept.when + ")" + (kept.revision !== revision ? "; the file has changed since" : "") + ".",
        "Restore", function () {
          keys.forEach(function (k) { edits[k] = kept.edits[k]; redraw(k); });
          offered = null;
          check();
        }, "Discard", function () { offered = null; store(); });
    }
  }

  document.fonts.ready.then(function () {
    return check();
  }).then(function () { document.body.dataset.editor = "ready"; });
})();
)js";

}  // namespace

// The result is a fragment for a page that already holds the controls: elements of class c with a
// data-key, whose first child element carries the text, inside .win and .area blocks. The page
// must also bring the counters n-translated, n-equal, n-missing, n-problems and n-overflow, which
// the markup here lacks; the script writes to them without a null check, so a missing one throws
// in apply() or countOverflow(). Each data-key must be among the texts in `dataJson`, because
// byKey[key] is used without a test.
std::string EditorParts(std::string_view dataJson) {
  // The markup has to precede the script, which fetches ed-panel and ed-text as it starts and
  // attaches listeners to ed-text, ed-save and ed-search; elements parsed later would still be
  // null then. Where the panel stands here does not matter: it starts hidden, and open() moves it
  // behind the window of the chosen control. The totals read "?" until the first check is
  // answered, while the unsaved count starts at a true 0, since restored edits count only once the
  // user accepts them.
  std::string out = Markup;
  // The JSON type makes the browser keep the element as plain data instead of running it. The id
  // must stay the one the script passes to getElementById. The script expects an object with
  // `texts` (each with key, english and value), `revision`, `storage`, which completes the
  // localStorage key, and `file`, the name shown in messages. Two files with the same `storage`
  // would share one set of kept edits.
  out += "<script type=\"application/json\" id=\"editor-data\">";
  out += dataJson;
  // The data element is closed before the script opens, so its text is complete when the script
  // parses it. The second element has no type, defer or src: it is a classic inline script that
  // runs as soon as its end is read. It therefore needs the 'unsafe-inline' for scripts in the
  // Content-Security-Policy that the server sends, just as its requests to /api/ need connect-src
  // 'self'.
  out += "</script>\n<script>";
  // The script goes in unchanged, since whatever varies by session comes from the data element;
  // like the data, it must not contain a closing script tag, not even in a comment or string. Its
  // function wrapper keeps names such as open, close and status local, where at top level they
  // would collide with the window's own members. In measure(), half a pixel of excess still counts
  // as fitting, to absorb fractional widths: with 100 px of room, 100.4 px of text fits and 100.6
  // px does not.
  out += Script;
  // Reading this end tag starts the script, so controls placed after it would not be there for its
  // first lookups. The first check waits for document.fonts.ready, and only then does the body get
  // data-editor "ready". That mark also appears when the request fails, because check() swallows
  // the rejection; it tells that the start is over, not that the server answered.
  out += "</script>\n";
  // The string owns a copy of the data, so the buffer behind `dataJson` need only live for the
  // duration of the call. No body or html end tag is included; closing the page is left to the
  // caller.
  return out;
}

}  // namespace Engine::EditPage
