// The site's service worker (scripts/web/site.py fills in the build's version and its files).
//
// It keeps exactly one build per cache, named after the build's version, and answers the page's
// requests for that build's files from it, so the game starts without the network once a visit
// has installed it. Every file but index.html carries its content's hash in its name; index.html
// carries the version, which the install checks, so a cache never holds pieces of two builds.
//
// A new build is found by the browser when it fetches this script again (at a start). It is
// installed beside the old one and waits: it takes over when a page, at its own start, asks it to
// and that page is the only one open (web/page/boot.js), or when every page of the old build has
// closed. A running game never changes build under it. The old build's cache goes when the new
// build takes over.
'use strict';
var VERSION = '{{VERSION}}';
var FILES = {{FILES}};
var PREFIX = 'tavrilo-candy-';
var CACHE = PREFIX + VERSION;

function fetchChecked(name) {
  var page = name == 'index.html';
  // index.html's name has no hash: it must come from the server as this build wrote it.
  return fetch(name, {cache: page ? 'no-cache' : 'default'}).then(function(response) {
    if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
    if (!page) return response;
    return response.clone().text().then(function(text) {
      if (text.indexOf('<meta name="tc-build" content="' + VERSION + '">') < 0) {
        throw new Error('index.html is not build ' + VERSION + ' (the server changed builds meanwhile)');
      }
      return response;
    });
  });
}

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return Promise.all(FILES.map(function(name) {
      return fetchChecked(name).then(function(response) { return cache.put(name, response); });
    }));
  }).catch(function(error) {
    // Nothing half-made is kept: the next start tries again.
    return caches.delete(CACHE).then(function() { throw error; });
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf(PREFIX) == 0 && name != CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }));
});

self.addEventListener('message', function(event) {
  if (!event.data || event.data.type != 'take-over') return;
  event.waitUntil(self.clients.matchAll({type: 'window', includeUncontrolled: true}).then(function(pages) {
    if (pages.length <= 1) return self.skipWaiting();
  }));
});

self.addEventListener('fetch', function(event) {
  var request = event.request;
  if (request.method != 'GET') return;
  var scope = self.registration.scope;
  if (request.url.indexOf(scope) != 0) return;  // another site (the remote ad files): the network
  var name = request.url.substring(scope.length).split('#')[0].split('?')[0];
  if (request.mode == 'navigate' && name == '') name = 'index.html';
  if (FILES.indexOf(name) < 0) return;  // not part of the build (this script): the network
  event.respondWith(caches.open(CACHE).then(function(cache) {
    return cache.match(name);
  }).then(function(response) {
    return response || fetch(request);
  }));
});
