// The page's start (inlined into index.html by scripts/web/site.py, after TC_SITE and Module):
//
// 1. A page opened from a file says it needs a web server. A new build that the service worker
//    has installed and keeps waiting takes over now, at a start, never while a game runs: the
//    waiting worker is told to take over when this is its only page, and the page starts again.
// 2. The loading screen shows the bytes arrived of what the first frame needs (the game's
//    JavaScript and WebAssembly, the first media bundle), all fetched at once; WebAssembly
//    compiles while it arrives, the media go into the game's file system before main runs.
// 3. Once the game has drawn its first frame the screen goes, and the rest streams: the second
//    media bundle (each file handed to the game as its last byte arrives), then the music loops
//    one by one, the one the game asks for first. Then the service worker is registered (or its
//    update checked), which precaches this whole build for offline starts.
//
// Module.tcPage is what the game's C++ side (web/*.cpp) and the tests reach.
(function() {
  'use strict';
  var site = TC_SITE;
  var screen = document.getElementById('screen');
  var fill = document.getElementById('fill');
  var bar = document.getElementById('bar');
  var message = document.getElementById('message');
  var playHere = document.getElementById('play-here');
  var page = Module.tcPage = {
    version: site.version,
    arrived: [],          // files handed to the game after the first frame: {path, ms} in order
    loadedBytes: 0,       // of the first frame's files
    totalBytes: site.boot.js.size + site.boot.wasm.size + site.boot.media.size,
    firstFrameMs: null,   // performance.now() at the first frame drawn
    streamDoneMs: null,   // ... when the last streamed file had arrived
    serviceWorker: null   // the registration, once made
  };

  // ---- the screen over the canvas: loading, and the page's own messages ----------------------

  // The web app manifest is linked only once the game has drawn its first frame (or the page
  // shows a message instead): a browser fetches the manifest and an install icon as soon as it
  // sees the link, and on a phone network those 30 KB would share the bandwidth with the game's
  // first download. Installing is offered from then on.
  function linkManifest() {
    var meta = document.querySelector('meta[name="tc-manifest"]');
    if (!meta || document.querySelector('link[rel="manifest"]')) return;
    var link = document.createElement('link');
    link.rel = 'manifest';
    link.href = meta.content;
    document.head.appendChild(link);
  }

  // Shows the screen with text (no progress bar); with a button label, a button that calls onClick.
  page.showMessage = function(text, buttonLabel, onClick) {
    linkManifest();
    screen.hidden = false;
    bar.hidden = true;
    message.textContent = text;
    playHere.hidden = !buttonLabel;
    if (buttonLabel) {
      playHere.textContent = buttonLabel;
      playHere.onclick = function() { playHere.disabled = true; onClick(); };
      playHere.disabled = false;
    }
  };
  page.hideScreen = function() { screen.hidden = true; };
  // The game may start: until its first frame the loading screen stays (its bar full by now, or
  // filling again after another tab's message), and then goes.
  page.gameStarting = function() {
    if (page.firstFrameMs !== null) { page.hideScreen(); return; }
    screen.hidden = false;
    bar.hidden = false;
    playHere.hidden = true;
    showProgress();
  };

  function showProgress() {
    var fraction = page.totalBytes > 0 ? Math.min(1, page.loadedBytes / page.totalBytes) : 1;
    fill.style.width = (100 * fraction).toFixed(1) + '%';
    message.textContent = Math.round(page.loadedBytes / 1024) + ' of ' + Math.round(page.totalBytes / 1024) + ' KB';
  }

  function failed(what, error) {
    console.error('page: ' + what + ' did not load (' + error + ')');
    page.showMessage('Tavrilo Candy could not load (' + what + ': ' + error + '). Reload the page to try again.');
  }

  // ---- fetching with a byte count ---------------------------------------------------------------

  // Reads a response's body as it arrives, calling onBytes(n) for each piece; resolves to the
  // whole body. The body is read at once whoever waits for it, so no download stalls.
  function readCounted(response, onBytes) {
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function(b) { onBytes(b.byteLength); return new Uint8Array(b); });
    }
    var reader = response.body.getReader(), parts = [], length = 0;
    function next() {
      return reader.read().then(function(r) {
        if (r.done) {
          var all = new Uint8Array(length), at = 0;
          parts.forEach(function(p) { all.set(p, at); at += p.length; });
          return all;
        }
        parts.push(r.value);
        length += r.value.length;
        onBytes(r.value.length);
        return next();
      });
    }
    return next();
  }

  function fetchOk(url) {
    return fetch(url).then(function(r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r;
    });
  }

  function counting(n) { page.loadedBytes += n; showProgress(); }

  function writeFile(path, bytes) {
    FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
    FS.writeFile(path, bytes);
  }

  // The files of a bundle, as each one's last byte arrives: onFile(entry, bytes).
  function readBundle(response, entries, onFile, onBytes) {
    var reader = response.body.getReader(), pending = new Uint8Array(0), index = 0;
    function deliver() {
      while (index < entries.length && pending.length >= entries[index].size) {
        var size = entries[index].size;
        onFile(entries[index], pending.slice(0, size));
        pending = pending.subarray(size);
        index++;
      }
    }
    deliver();  // empty files
    function next() {
      return reader.read().then(function(r) {
        if (r.done) {
          if (index < entries.length) throw new Error('the bundle ended early');
          return;
        }
        if (onBytes) onBytes(r.value.length);
        var joined = new Uint8Array(pending.length + r.value.length);
        joined.set(pending);
        joined.set(r.value, pending.length);
        pending = joined;
        deliver();
        return next();
      });
    }
    return next();
  }

  // ---- 2. what the first frame needs ------------------------------------------------------------

  // The game's audio output, made while the game downloads rather than when the game opens its
  // audio: making one took 50-80 ms at a phone's density in headless Chromium, which the first
  // frame waited for. SDL opens its audio on Module.SDL2.audioContext when there is one; as the
  // one SDL makes, it starts suspended and runs from the player's first key, click or touch.
  function prepareAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || Module.SDL2) return;
    var context;
    try { context = new Context(); } catch (e) { return; }  // SDL tries again, and says so
    Module.SDL2 = {audioContext: context};
    ['keydown', 'mousedown', 'touchstart'].forEach(function(type) {
      [document, Module.canvas].forEach(function(target) {
        target.addEventListener(type, function() {
          if (context.state == 'suspended') context.resume().catch(function() {});
        }, {once: true});
      });
    });
  }

  function load() {
    showProgress();
    var wasm = fetchOk(site.boot.wasm.url);
    var media = fetchOk(site.boot.media.url).then(function(r) {
      var files = [];
      return readBundle(r, site.boot.media.files, function(entry, bytes) { files.push([entry.path, bytes]); },
                        counting).then(function() { return files; });
    });
    media.catch(function(e) { failed('the media', e.message || e); });

    // The game's JavaScript waits for these two before main runs.
    Module.instantiateWasm = function(imports, receive) {
      wasm.then(function(response) {
        if (!response.body || !WebAssembly.instantiateStreaming) {
          return readCounted(response, counting).then(function(bytes) { return WebAssembly.instantiate(bytes, imports); });
        }
        // Each piece is counted on its way to the compiler, which works while the rest arrives.
        var reader = response.body.getReader();
        var counted = new Response(new ReadableStream({
          start: function(controller) {
            (function pump() {
              reader.read().then(function(r) {
                if (r.done) { controller.close(); return; }
                counting(r.value.length);
                controller.enqueue(r.value);
                pump();
              }, function(e) { controller.error(e); });
            })();
          }
        }), {headers: {'Content-Type': 'application/wasm'}});
        return WebAssembly.instantiateStreaming(counted, imports);
      }).then(function(result) {
        receive(result.instance, result.module);
      }, function(e) { failed('the game', e.message || e); });
      return {};
    };
    Module.preRun = [function() {
      Module.addRunDependency('tc-media');
      media.then(function(files) {
        files.forEach(function(f) { writeFile(f[0], f[1]); });
        Module.removeRunDependency('tc-media');
      });
    }];
    fetchOk(site.boot.js.url).then(function(r) { return readCounted(r, counting); }).then(function(bytes) {
      // Here rather than at the start, where it held the loading screen's first paint back; on a
      // phone network the WebAssembly is still on its way, and the game's main runs after this.
      prepareAudio();
      var script = document.createElement('script');
      script.textContent = new TextDecoder().decode(bytes) + '\n//# sourceURL=' + site.boot.js.url;
      document.body.appendChild(script);
    }).catch(function(e) { failed('the game', e.message || e); });
  }

  // ---- 3. after the first frame -----------------------------------------------------------------

  var musicQueue = site.music.slice();
  var wanted = [];  // music paths the game asked for before they arrived, oldest first

  // Called by the game (web/StreamedAudio.cpp) when it starts a loop that has not arrived: that
  // loop comes next.
  page.want = function(path) {
    if (wanted.indexOf(path) < 0) wanted.push(path);
  };

  function handOver(path, bytes) {
    writeFile(path, bytes);
    page.arrived.push({path: path, ms: performance.now()});
    Module.ccall('tc_page_arrived', null, ['string'], [path]);
  }

  // Retries a failed download after a pause that grows (2, 4, 8 … 60 s); one warning a file.
  function retrying(what, attempt) {
    var warned = false;
    function go(delay) {
      return attempt().catch(function(e) {
        if (!warned) {
          warned = true;
          console.warn('page: ' + what + ' did not arrive (' + (e.message || e) + '); trying again');
        }
        return new Promise(function(resolve) { setTimeout(resolve, delay); }).then(function() {
          return go(Math.min(60000, delay * 2));
        });
      });
    }
    return go(2000);
  }

  function streamRest() {
    var done = {};  // paths handed over, so a retried bundle skips them
    var rest = retrying('the media', function() {
      return fetchOk(site.stream.url).then(function(r) {
        return readBundle(r, site.stream.files, function(entry, bytes) {
          if (done[entry.path]) return;
          done[entry.path] = true;
          handOver(entry.path, bytes);
        });
      });
    });
    return rest.then(function nextLoop() {
      if (!musicQueue.length) return;
      var pick = 0;
      for (var i = 0; i < musicQueue.length; i++) {
        if (wanted.indexOf(musicQueue[i].path) >= 0) { pick = i; break; }
      }
      var loop = musicQueue.splice(pick, 1)[0];
      return retrying(loop.path, function() {
        return fetchOk(loop.url).then(function(r) { return r.arrayBuffer(); }).then(function(b) {
          handOver(loop.path, new Uint8Array(b));
        });
      }).then(nextLoop);
    }).then(function() {
      page.streamDoneMs = performance.now();
    });
  }

  function registerServiceWorker() {
    if (!('serviceWorker' in navigator)) return;
    if (navigator.serviceWorker.controller) {
      // This start came from the copy: look for a new build, which is installed beside this one
      // and waits for the next start. The script is fetched here, past every cache, and a build other than this page's is
      // registered under its version's address: that installs it beside this one (registering
      // the same address again would check nothing, and update() from the page stayed pending
      // in headless Chromium with no request made).
      fetch('sw.js', {cache: 'no-store'}).then(function(r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function(text) {
        var found = /var VERSION = '([0-9a-f]+)'/.exec(text);
        if (!found || found[1] == page.version) return;
        page.newBuild = found[1];
        return navigator.serviceWorker.register('sw.js?build=' + found[1], {scope: './'}).then(function(registration) {
          page.serviceWorker = registration;
        });
      }).catch(function(e) {
        // Offline, or the server down: this build plays on, the next start looks again.
        console.info('page: no new build looked for (' + (e.message || e) + ')');
      });
      return;
    }
    navigator.serviceWorker.register('sw.js', {scope: './'}).then(function(registration) {
      page.serviceWorker = registration;
    }, function(e) {
      console.warn('page: no offline copy of the site (' + (e.message || e) + ')');
    });
  }

  // Called by the game (web/main.cpp) when it has drawn its first frame.
  page.firstFrame = function() {
    if (page.firstFrameMs !== null) return;
    page.firstFrameMs = performance.now();
    linkManifest();
    if (bar.hidden === false) page.hideScreen();  // a message (another tab) stays
    streamRest().then(registerServiceWorker);
  };

  // ---- 1. the start ------------------------------------------------------------------------------

  // A new build waiting in the service worker takes over when this page is the worker's only
  // one; resolves true when the page is about to start again under it.
  var kAskAgainMs = 250, kTakeOverMs = 3000;

  function takeOverIfNewBuild() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller) return Promise.resolve(false);
    return navigator.serviceWorker.getRegistration().then(function(registration) {
      if (!registration || !registration.waiting) return false;
      return new Promise(function(resolve) {
        // The page this one replaced in the tab can still be listed among the worker's pages for
        // a moment after this one starts: ask again every kAskAgainMs. Past kTakeOverMs another
        // page still runs the old build, and this one starts on it too.
        var asking = setInterval(ask, kAskAgainMs);
        var timer = setTimeout(function() {
          clearInterval(asking);
          navigator.serviceWorker.removeEventListener('controllerchange', restart);
          resolve(false);
        }, kTakeOverMs);
        function ask() {
          if (registration.waiting) registration.waiting.postMessage({type: 'take-over'});
        }
        // Only while this page has not started its game: a build that takes over later (the
        // other pages closed) is this page's next start, never a restart during a run.
        function restart() {
          clearTimeout(timer);
          clearInterval(asking);
          location.reload();
          resolve(true);
        }
        navigator.serviceWorker.addEventListener('controllerchange', restart);
        ask();
      });
    }).catch(function() { return false; });
  }

  if (location.protocol == 'file:') {
    page.showMessage('Tavrilo Candy needs a web server: a page opened from a file cannot load the game. ' +
                     'Run ./play.sh --web and open the address it prints, or put build-web/site/ on any web host.');
    return;
  }
  takeOverIfNewBuild().then(function(restarting) { if (!restarting) load(); });
})();
