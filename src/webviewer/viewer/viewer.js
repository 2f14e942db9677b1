// The web viewer of a Pictorvale disc: the albums of viewer/albums.js with their photos from
// Images/ and Thumbs/. Opened straight from the disc (file://), so nothing is fetched: the album
// list and each album's photos (viewer/albums/N.js, loaded when the album is opened) arrive as
// scripts. Every text of the data goes onto the page as text only, isolated from the page's own
// texts around it.
(function () {
  'use strict';

  var byId = function (id) { return document.getElementById(id); };
  var ui = {
    title: byId('title'), albums: byId('albums'), previous: byId('previous'), next: byId('next'),
    count: byId('count'), grid: byId('grid'), slideshow: byId('slideshow'),
    fit: byId('fit'), original: byId('original'), zoom: byId('zoom'), zoomText: byId('zoomText'),
    fullscreen: byId('fullscreen'), save: byId('save'), saveHint: byId('saveHint'),
    caption: byId('caption'), file: byId('file'), notes: byId('notes'),
    thumbs: byId('thumbs'), thumbsSize: byId('thumbsSize'),
    view: byId('view'), image: byId('image'), message: byId('message'),
    show: byId('show'), showTitle: byId('showTitle'), showCaption: byId('showCaption'),
    showCount: byId('showCount'), showPaused: byId('showPaused'), showNotes: byId('showNotes'),
    showView: byId('showView'), showImage: byId('showImage'), interval: byId('interval'),
    showStart: byId('showStart'), showClose: byId('showClose')
  };

  var disc = window.PictorvaleDisc;
  var albumIndex = -1;   // the album chosen
  var photos = [];       // its photos, once its script has arrived
  var index = -1;        // the photo shown, -1 when none
  var fitted = true;     // fit to the window, else the zoom of the slider
  var scale = 1;

  function text(value) { return typeof value === 'string' ? value : ''; }

  // Names are bare file names; encoded, they cannot leave their folder or end the URL early.
  function fileUrl(folder, name) { return folder + '/' + encodeURIComponent(text(name)); }

  function notesText(photo) {
    return Array.isArray(photo.notes) ? photo.notes.map(text).join('\n') : '';
  }

  function sizeText(bytes) {
    if (typeof bytes !== 'number' || !(bytes > 0)) return '';
    if (bytes < 1024 * 1024) return ' (' + Math.max(1, Math.round(bytes / 1024)) + ' KB)';
    return ' (' + (bytes / 1024 / 1024).toFixed(1) + ' MB)';
  }

  // The element's text made of the page's own words and, isolated in <bdi>, texts of the disc
  // (given as { outside: text }), so a right-to-left mark in a title cannot turn the rest.
  function setText(element, parts) {
    element.textContent = '';
    parts.forEach(function (part) {
      if (typeof part === 'string') {
        element.appendChild(document.createTextNode(part));
      } else {
        var bdi = document.createElement('bdi');
        bdi.textContent = text(part.outside);
        element.appendChild(bdi);
      }
    });
  }

  function showMessage(element, parts) {
    setText(element, parts);
    element.hidden = parts.length === 0;
  }

  // ---- zoom: the slider position P gives the scale 10^(P/100), 10% to 1000% ----

  var MinScale = 0.1, MaxScale = 10;

  function updateZoomControls() {
    ui.fit.setAttribute('aria-pressed', String(fitted));
    ui.original.setAttribute('aria-pressed', String(!fitted && scale === 1));
    ui.zoomText.textContent = Math.round(scale * 100) + '%';
    ui.zoom.value = String(Math.max(-100, Math.min(100, Math.round(Math.log(scale) / Math.LN10 * 100))));
  }

  function applyScale() {
    var img = ui.image;
    if (img.hidden || !img.naturalWidth) return;
    if (fitted) {
      // The view's whole size, scroll bars of a zoomed photo included: a fitted photo needs
      // none. Never enlarged.
      var width = ui.view.offsetWidth, height = ui.view.offsetHeight;
      scale = Math.min(1, width / img.naturalWidth, height / img.naturalHeight);
      if (!(scale > 0)) scale = 1;
    }
    img.style.width = Math.max(1, Math.round(img.naturalWidth * scale)) + 'px';
    img.style.height = Math.max(1, Math.round(img.naturalHeight * scale)) + 'px';
    updateZoomControls();
  }

  // The new scale keeps the photo's point under (x, y) of the window where it is.
  function zoomTo(newScale, x, y) {
    var img = ui.image;
    if (img.hidden || !img.naturalWidth) return;
    newScale = Math.max(MinScale, Math.min(MaxScale, newScale));
    var box = img.getBoundingClientRect(), view = ui.view.getBoundingClientRect();
    if (x === undefined) { x = view.left + view.width / 2; y = view.top + view.height / 2; }
    var fx = box.width ? (x - box.left) / box.width : 0.5, fy = box.height ? (y - box.top) / box.height : 0.5;
    fitted = false;
    scale = newScale;
    applyScale();
    box = img.getBoundingClientRect();
    ui.view.scrollLeft += box.left + fx * box.width - x;
    ui.view.scrollTop += box.top + fy * box.height - y;
  }

  function setZoomPosition(position) {
    position = Math.max(-100, Math.min(100, Math.round(position)));
    zoomTo(Math.pow(10, position / 100));
  }

  function fitToWindow() {
    fitted = true;
    applyScale();
  }

  // ---- the thumbnails: only those on screen or near it exist, in a strip or a grid ----

  var narrow = window.matchMedia('(max-width: 700px)');
  var thumbs = { count: 0, nodes: new Map() };

  function gridShown() { return document.body.classList.contains('gridview'); }

  function thumbGeometry() {
    var grid = gridShown(), across = !grid && narrow.matches;
    var width = ui.thumbs.clientWidth, height = ui.thumbs.clientHeight;
    var lanes = grid ? Math.max(1, Math.floor(width / 150)) : 1;
    return {
      across: across,   // a sideways strip
      lanes: lanes,
      cell: grid ? 120 : across ? 110 : 115,
      lane: across ? height : width / lanes,
      extent: across ? width : height
    };
  }

  function positionThumb(button, i, g) {
    var line = Math.floor(i / g.lanes), lane = i % g.lanes;
    button.style.left = (g.across ? line * g.cell : lane * g.lane) + 'px';
    button.style.top = (g.across ? lane * g.lane : line * g.cell) + 'px';
    button.style.width = (g.across ? g.cell : g.lane) + 'px';
    button.style.height = (g.across ? g.lane : g.cell) + 'px';
  }

  function makeThumb(i) {
    var photo = photos[i] || {};
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'thumb';
    button.dataset.index = String(i);
    if (i === index) button.setAttribute('aria-current', 'true');
    var img = document.createElement('img');
    img.alt = text(photo.caption);
    img.decoding = 'async';
    // Drawn at the size of the cell, whatever the file's own size.
    img.width = ThumbWidth;
    img.height = ThumbHeight;
    img.className = 'pending';
    img.dataset.src = fileUrl('Thumbs', photo.thumb);
    img.addEventListener('load', function () {
      thumbLoaded(img);
      showThumb(img);
    });
    img.addEventListener('error', function () { thumbLoaded(img); });
    button.appendChild(img);
    return button;
  }

  // A thumbnail file far larger than its cell would stay decoded at its full size while on
  // screen: such a one is made small once, one at a time, into a canvas that takes its place.
  var ThumbWidth = 120, ThumbHeight = 90;
  var shrinking = Promise.resolve();
  function showThumb(img) {
    var most = 2 * (window.devicePixelRatio || 1);
    var fit = Math.min(most * ThumbWidth / img.naturalWidth, most * ThumbHeight / img.naturalHeight);
    if (!(fit < 1) || !window.createImageBitmap) {
      img.classList.remove('pending');
      return;
    }
    var size = { resizeWidth: Math.max(1, Math.round(img.naturalWidth * fit)),
                 resizeHeight: Math.max(1, Math.round(img.naturalHeight * fit)), resizeQuality: 'medium' };
    shrinking = shrinking.then(function () {
      if (!img.isConnected) return;
      return createImageBitmap(img, size).then(function (bitmap) {
        var canvas = document.createElement('canvas');
        canvas.setAttribute('role', 'img');
        canvas.setAttribute('aria-label', img.alt);
        canvas.getContext('bitmaprenderer').transferFromImageBitmap(bitmap);
        img.replaceWith(canvas);
        img.removeAttribute('src');
      });
    }).catch(function () { img.classList.remove('pending'); });
  }

  // A few thumbnails are loaded at a time, nearest to the visible part first; one dropped
  // before its turn is never asked for, one dropped while loading is given up. None is asked
  // for while the photo shown is on its way: it comes first.
  var MaxThumbLoads = 24;
  var thumbLoads = { active: 0, waiting: [], held: false };

  function holdThumbs(held) {
    thumbLoads.held = held;
    loadThumbs();
  }

  function loadThumbs() {
    while (!thumbLoads.held && thumbLoads.active < MaxThumbLoads && thumbLoads.waiting.length) {
      var img = thumbLoads.waiting.shift();
      if (!img.isConnected) continue;
      img.pvLoading = true;
      thumbLoads.active++;
      img.src = img.dataset.src;
    }
  }

  function thumbLoaded(img) {
    if (!img.pvLoading) return;
    img.pvLoading = false;
    thumbLoads.active--;
    loadThumbs();
  }

  function dropThumb(button) {
    var img = button.firstChild;
    button.remove();
    if (img.pvLoading) {
      img.removeAttribute('src');
      thumbLoaded(img);
    }
  }

  // Makes the thumbnails of the lines on screen and half a screen either side; drops the rest.
  function drawThumbs(g) {
    var position = g.across ? ui.thumbs.scrollLeft : ui.thumbs.scrollTop;
    var lines = Math.ceil(thumbs.count / g.lanes);
    var first = Math.max(0, Math.floor((position - g.extent / 2) / g.cell));
    var last = Math.min(lines - 1, Math.floor((position + g.extent * 1.5) / g.cell));
    var from = first * g.lanes, to = Math.min(thumbs.count, (last + 1) * g.lanes);
    var shown = Math.min(to, Math.max(from, Math.floor(position / g.cell) * g.lanes));
    thumbs.nodes.forEach(function (button, i) {
      if (i < from || i >= to) {
        dropThumb(button);
        thumbs.nodes.delete(i);
      }
    });
    // The visible ones and those after them first, then those before.
    var order = [];
    for (var i = shown; i < to; ++i) order.push(i);
    for (i = from; i < shown; ++i) order.push(i);
    order.forEach(function (i) {
      var button = thumbs.nodes.get(i);
      if (!button) {
        button = makeThumb(i);
        thumbs.nodes.set(i, button);
        ui.thumbs.appendChild(button);
        thumbLoads.waiting.push(button.firstChild);
      }
      positionThumb(button, i, g);
    });
    loadThumbs();
  }

  function sizeThumbs() {
    var g = thumbGeometry();
    var length = Math.ceil(thumbs.count / g.lanes) * g.cell + 'px';
    ui.thumbsSize.style.width = g.across ? length : '1px';
    ui.thumbsSize.style.height = g.across ? '1px' : length;
  }

  function layoutThumbs() {
    sizeThumbs();
    drawThumbs(thumbGeometry());
  }

  // An empty list of the length of count thumbnails, at its start; markThumb fills it. Each
  // reading of the layout costs a page layout, so an empty album reads none.
  function setThumbCount(count) {
    thumbs.nodes.forEach(dropThumb);
    thumbs.nodes.clear();
    thumbs.count = count;
    if (count) sizeThumbs();
    else ui.thumbsSize.style.width = ui.thumbsSize.style.height = '0px';
    ui.thumbs.scrollTop = 0;
    ui.thumbs.scrollLeft = 0;
  }

  // Marks the current thumbnail and scrolls it into view, nearest edge first.
  function markThumb(i) {
    thumbs.nodes.forEach(function (button, b) {
      if (b === i) button.setAttribute('aria-current', 'true');
      else button.removeAttribute('aria-current');
    });
    if (i < 0 || thumbs.count === 0) return;
    var g = thumbGeometry();
    var start = Math.floor(i / g.lanes) * g.cell, end = start + g.cell;
    var key = g.across ? 'scrollLeft' : 'scrollTop';
    if (start < ui.thumbs[key]) ui.thumbs[key] = start;
    else if (end > ui.thumbs[key] + g.extent) ui.thumbs[key] = end - g.extent;
    drawThumbs(g);
  }

  function setGridShown(shown) {
    document.body.classList.toggle('gridview', shown);
    ui.grid.setAttribute('aria-pressed', String(shown));
    layoutThumbs();
    markThumb(index);
    if (!shown) fitToWindow();
  }

  // ---- the photo shown ----

  // Loads the next photo ahead, so stepping on shows it at once.
  var ahead = new Image();
  function loadAhead(photo) {
    if (photo) ahead.src = fileUrl('Images', photo.image);
  }

  function clearPhoto() {
    index = -1;
    ui.caption.textContent = '';
    ui.file.textContent = '';
    ui.notes.textContent = '';
    ui.count.textContent = '';
    ui.image.hidden = true;
    ui.image.removeAttribute('src');
    showMessage(ui.message, []);
    ui.save.removeAttribute('href');
    ui.save.removeAttribute('download');
    ui.save.removeAttribute('title');
    ui.save.setAttribute('aria-disabled', 'true');
    ui.saveHint.hidden = true;
    ui.previous.disabled = true;
    ui.next.disabled = true;
    holdThumbs(false);
  }

  function showPhoto(i, how) {
    if (i < 0 || i >= photos.length) return;
    var photo = photos[i];
    index = i;
    // The photo is asked for first, before anything else of the page changes.
    var url = fileUrl('Images', photo.image);
    showMessage(ui.message, []);
    ui.image.alt = text(photo.caption);
    ui.image.src = url;
    if (ui.image.complete && ui.image.naturalWidth) {
      imageLoaded();
    } else {
      ui.image.hidden = true;
      holdThumbs(true);
    }

    ui.caption.textContent = text(photo.caption);
    setText(ui.file, text(photo.date) ? [{ outside: photo.image }, ' \u2014 taken ', { outside: photo.date }]
                                      : [{ outside: photo.image }]);
    ui.notes.textContent = notesText(photo);
    ui.count.textContent = (i + 1) + ' of ' + photos.length;
    ui.previous.disabled = i === 0;
    ui.next.disabled = i === photos.length - 1;
    markThumb(i);

    ui.save.href = url;
    ui.save.title = 'Save the original file' + sizeText(photo.bytes);
    // Browsers do not download from a disc opened as file://; there the original opens in a
    // new tab and the hint says how to keep it.
    if (location.protocol !== 'file:') ui.save.setAttribute('download', text(photo.image));
    ui.save.setAttribute('aria-disabled', 'false');
    ui.saveHint.hidden = true;
    writePlace(how);
  }

  function imageLoaded() {
    holdThumbs(false);
    ui.image.hidden = false;
    applyScale();
    ui.view.scrollTop = 0;
    ui.view.scrollLeft = 0;
    loadAhead(photos[index + 1]);
  }

  ui.image.addEventListener('load', imageLoaded);
  ui.image.addEventListener('error', function () {
    // Before the album's photos are there, the photo is asked for again once they are.
    if (!ui.image.getAttribute('src') || index < 0) return;
    holdThumbs(false);
    ui.image.hidden = true;
    var photo = photos[index];
    showMessage(ui.message, ['The image ', { outside: photo ? photo.image : '' }, ' cannot be shown.']);
    loadAhead(photos[index + 1]);
  });

  function step(delta) {
    if (photos.length === 0) return;
    showPhoto(Math.max(0, Math.min(photos.length - 1, index + delta)), 'replace');
  }

  // ---- albums: each album's photos come with its own script, loaded once when first opened ----

  var albumData = {};
  window.PictorvaleAlbum = function (number, list) {
    if (typeof number === 'number' && Array.isArray(list)) albumData[number] = list;
  };

  function loadAlbum(a, done) {
    var number = a + 1;
    if (albumData[number]) return done(albumData[number]);
    var script = document.createElement('script');
    script.src = 'viewer/albums/' + number + '.js';
    script.addEventListener('load', function () { script.remove(); done(albumData[number] || null); });
    script.addEventListener('error', function () { script.remove(); done(null); });
    document.body.appendChild(script);
  }

  function openAlbum(a, photoIndex, how) {
    albumIndex = a;
    ui.albums.selectedIndex = a;
    photos = [];
    clearPhoto();
    setThumbCount(0);
    ui.slideshow.disabled = true;
    // The album list names each album's first photo: it is asked for beside the album's script,
    // not after it.
    var first = disc.albums[a] && disc.albums[a].first;
    if (photoIndex === 0 && typeof first === 'string') {
      ui.image.alt = '';
      ui.image.src = fileUrl('Images', first);
    }
    loadAlbum(a, function (list) {
      if (albumIndex !== a) return;
      if (!list) {
        clearPhoto();
        showMessage(ui.message, ['The photos of this album (viewer/albums/' + (a + 1) + '.js) are missing or damaged.']);
        return;
      }
      photos = list;
      ui.slideshow.disabled = photos.length === 0;
      if (photos.length) showPhoto(Math.max(0, Math.min(photos.length - 1, photoIndex)), how);
      else writePlace(how);
      setThumbCount(photos.length);
      markThumb(index);
    });
  }

  // ---- the place in the address: #album/photo, both counted from 1 ----

  function placeOf(hash) {
    var match = /^#(\d{1,9})(?:\/(\d{1,9}))?$/.exec(hash);
    if (!match) return { album: 0, photo: 0 };
    return { album: Number(match[1]) - 1, photo: match[2] ? Number(match[2]) - 1 : 0 };
  }

  // 'push' makes a new history entry (Back returns here), 'replace' changes the current one.
  function writePlace(how) {
    if (!how || albumIndex < 0) return;
    var hash = '#' + (albumIndex + 1) + (index >= 0 ? '/' + (index + 1) : '');
    if (location.hash === hash) return;
    if (how === 'push') location.hash = hash;
    else location.replace(hash);
  }

  function goToPlace(how) {
    var albums = disc.albums.length;
    if (albums === 0) return;
    var place = placeOf(location.hash);
    if (!(place.album >= 0 && place.album < albums)) place = { album: 0, photo: 0 };
    var a = place.album;
    if (a !== albumIndex) openAlbum(a, place.photo, how);
    else if (photos.length && place.photo !== index) showPhoto(Math.max(0, Math.min(photos.length - 1, place.photo)), how);
  }

  window.addEventListener('hashchange', function () { goToPlace('replace'); });

  // ---- slide show: every photo of the album in turn, endlessly, at the chosen interval ----

  var show = { running: false, paused: false, shown: 0, timer: null, seconds: 5 };
  var slideAhead = new Image();

  function intervalSeconds() {
    var seconds = Math.round(Number(ui.interval.value) / 5) * 5;
    if (!(seconds >= 5)) seconds = 5;
    if (seconds > 100) seconds = 100;
    ui.interval.value = String(seconds);
    return seconds;
  }

  function clearSlide() {
    ui.showCaption.textContent = '';
    ui.showNotes.textContent = '';
    ui.showImage.hidden = true;
    ui.showImage.removeAttribute('src');
  }

  // Shows slide i; the one after it is loaded meanwhile, so the next slide is never blank. The
  // slide before stays on screen until the new photo is there.
  function showSlide(i) {
    var count = photos.length;
    if (count === 0) return;
    show.shown = (i % count + count) % count;
    var photo = photos[show.shown];
    ui.showCaption.textContent = text(photo.caption);
    ui.showNotes.textContent = notesText(photo);
    ui.showCount.textContent = 'Image ' + (show.shown + 1) + ' of ' + count;
    ui.showImage.alt = text(photo.caption);
    ui.showImage.src = fileUrl('Images', photo.image);
    if (ui.showImage.complete && ui.showImage.naturalWidth) ui.showImage.hidden = false;
    slideAhead.src = fileUrl('Images', photos[(show.shown + 1) % count].image);
  }

  function schedule() {
    if (show.timer !== null) window.clearTimeout(show.timer);
    show.timer = show.running && !show.paused ? window.setTimeout(tick, show.seconds * 1000) : null;
  }

  function tick() {
    show.timer = null;
    if (!show.running || show.paused) return;
    showSlide(show.shown + 1);
    schedule();
  }

  function setPaused(paused) {
    show.paused = paused;
    ui.showPaused.hidden = !paused;
    schedule();
  }

  function stopShow() {
    show.running = false;
    setPaused(false);
    ui.showCount.hidden = true;
    ui.showStart.textContent = 'Start Slide Show';
    clearSlide();
  }

  function startShow() {
    if (photos.length === 0) return;
    show.seconds = intervalSeconds();
    show.running = true;
    ui.showCount.textContent = '';
    ui.showCount.hidden = false;
    ui.showStart.textContent = 'Stop Slide Show';
    showSlide(0);
    setPaused(false);
  }

  // Moves the running show by hand; the interval starts again from the photo shown.
  function moveShow(to) {
    if (!show.running || photos.length === 0) return;
    showSlide(to);
    schedule();
  }

  function openShow() {
    if (photos.length === 0) return;
    setText(ui.showTitle, [{ outside: text(disc.albums[albumIndex].title).trim() }, ' Slide Show']);
    stopShow();
    ui.show.hidden = false;
    document.body.classList.add('showing');
    ui.showStart.focus();
  }

  function closeShow() {
    stopShow();
    ui.show.hidden = true;
    document.body.classList.remove('showing');
    ui.slideshow.focus();
  }

  ui.showImage.addEventListener('load', function () { ui.showImage.hidden = false; });
  ui.showImage.addEventListener('error', function () { ui.showImage.hidden = true; });

  // ---- full screen: the browser's own where it has one, else the view over the whole window ----

  function fullscreenElement() { return document.fullscreenElement || document.webkitFullscreenElement || null; }

  function setFullView(on) {
    document.body.classList.toggle('fullview', on);
    ui.fullscreen.setAttribute('aria-pressed', String(on));
    if (fitted) window.requestAnimationFrame(applyScale);
  }

  function toggleFullscreen() {
    if (fullscreenElement()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    if (document.body.classList.contains('fullview')) {
      setFullView(false);
      return;
    }
    var request = ui.view.requestFullscreen || ui.view.webkitRequestFullscreen;
    var result = null;
    try {
      result = request ? request.call(ui.view) : null;
    } catch (error) {
      result = null;
    }
    if (!request) setFullView(true);
    else if (result && result.catch) result.catch(function () { setFullView(true); });
  }

  ['fullscreenchange', 'webkitfullscreenchange'].forEach(function (name) {
    document.addEventListener(name, function () {
      ui.fullscreen.setAttribute('aria-pressed', String(!!fullscreenElement()));
      if (fitted) applyScale();
    });
  });

  // ---- input: keys, wheel and double-click zoom, drag to pan, pinch, swipe ----

  function isFormControl(element) {
    return element && /^(INPUT|SELECT|TEXTAREA)$/.test(element.tagName);
  }

  function showKey(event) {
    var count = photos.length;
    switch (event.key) {
      case 'Escape': case 'Esc': closeShow(); return true;
    }
    if (isFormControl(event.target)) return false;
    switch (event.key) {
      case 'ArrowRight': case 'Right': moveShow(show.shown + 1); break;
      case 'ArrowLeft': case 'Left': moveShow(show.shown - 1); break;
      case 'Home': moveShow(0); break;
      case 'End': moveShow(count - 1); break;
      case ' ': case 'Spacebar':
        if (!show.running) startShow();
        else setPaused(!show.paused);
        break;
      default: return false;
    }
    return true;
  }

  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (!ui.show.hidden) {
      if (showKey(event)) event.preventDefault();
      return;
    }
    if (isFormControl(event.target)) return;
    switch (event.key) {
      case 'ArrowRight': case 'ArrowDown': case 'PageDown': case 'Right': case 'Down': step(1); break;
      case 'ArrowLeft': case 'ArrowUp': case 'PageUp': case 'Left': case 'Up': step(-1); break;
      case 'Home': if (photos.length) showPhoto(0, 'replace'); break;
      case 'End': if (photos.length) showPhoto(photos.length - 1, 'replace'); break;
      case 'Escape': case 'Esc':
        if (document.body.classList.contains('fullview')) setFullView(false);
        else if (gridShown()) setGridShown(false);
        else return;
        break;
      default: return;
    }
    event.preventDefault();
  });

  ui.view.addEventListener('wheel', function (event) {
    if (ui.image.hidden) return;
    event.preventDefault();
    var lines = event.deltaMode === 1 ? 40 : event.deltaMode === 2 ? 800 : 1;
    zoomTo(scale * Math.exp(-event.deltaY * lines * 0.002), event.clientX, event.clientY);
  }, { passive: false });

  ui.view.addEventListener('dblclick', function (event) {
    if (fitted) zoomTo(1, event.clientX, event.clientY);
    else fitToWindow();
  });

  var pan = null;
  ui.view.addEventListener('mousedown', function (event) {
    if (event.button !== 0) return;
    pan = { x: event.clientX, y: event.clientY };
    ui.view.classList.add('panning');
    event.preventDefault();
  });
  window.addEventListener('mousemove', function (event) {
    if (!pan) return;
    ui.view.scrollLeft += pan.x - event.clientX;
    ui.view.scrollTop += pan.y - event.clientY;
    pan = { x: event.clientX, y: event.clientY };
  });
  window.addEventListener('mouseup', function () {
    pan = null;
    ui.view.classList.remove('panning');
  });

  // Two fingers zoom the photo about their middle; the page itself keeps its size.
  var pinch = null;
  function spread(touches) {
    return Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
  }
  ui.view.addEventListener('touchstart', function (event) {
    if (event.touches.length === 2 && !ui.image.hidden) pinch = { spread: spread(event.touches), scale: scale };
  }, { passive: true });
  ui.view.addEventListener('touchmove', function (event) {
    if (!pinch || event.touches.length !== 2) return;
    event.preventDefault();
    var t = event.touches;
    zoomTo(pinch.scale * spread(t) / Math.max(1, pinch.spread), (t[0].clientX + t[1].clientX) / 2,
           (t[0].clientY + t[1].clientY) / 2);
  }, { passive: false });
  ui.view.addEventListener('touchend', function (event) {
    if (event.touches.length < 2) pinch = null;
  });

  // A quick sideways swipe turns the photo; while the photo is wider than the view the finger
  // moves it instead. A pinch never counts: its second finger ends the swipe.
  function onSwipe(element, canScroll, handler) {
    var start = null;
    element.addEventListener('touchstart', function (event) {
      start = event.touches.length === 1 ? { x: event.touches[0].clientX, y: event.touches[0].clientY } : null;
    }, { passive: true });
    element.addEventListener('touchend', function (event) {
      if (!start || event.changedTouches.length !== 1) return;
      var dx = event.changedTouches[0].clientX - start.x, dy = event.changedTouches[0].clientY - start.y;
      start = null;
      if (Math.abs(dx) < 50 || Math.abs(dx) < 2 * Math.abs(dy) || canScroll()) return;
      handler(dx < 0 ? 1 : -1);
    });
  }
  onSwipe(ui.view, function () { return ui.view.scrollWidth > ui.view.clientWidth + 1; }, step);
  onSwipe(ui.showView, function () { return false; }, function (delta) { moveShow(show.shown + delta); });

  // ---- controls ----

  // After a choice with the mouse the arrow keys go back to the photos, not the album list.
  var chooserKey = false;
  ui.albums.addEventListener('keydown', function () { chooserKey = true; });
  ui.albums.addEventListener('mousedown', function () { chooserKey = false; });
  ui.albums.addEventListener('blur', function () { chooserKey = false; });
  ui.albums.addEventListener('change', function () {
    openAlbum(ui.albums.selectedIndex, 0, 'push');
    if (!chooserKey) ui.view.focus({ preventScroll: true });
  });
  ui.thumbs.addEventListener('scroll', function () { drawThumbs(thumbGeometry()); }, { passive: true });
  ui.thumbs.addEventListener('click', function (event) {
    var button = event.target.closest && event.target.closest('.thumb');
    if (!button) return;
    if (gridShown()) setGridShown(false);
    showPhoto(Number(button.dataset.index), 'push');
  });
  ui.previous.addEventListener('click', function () { step(-1); });
  ui.next.addEventListener('click', function () { step(1); });
  ui.grid.addEventListener('click', function () { setGridShown(!gridShown()); });
  ui.fit.addEventListener('click', fitToWindow);
  ui.original.addEventListener('click', function () { zoomTo(1); });
  ui.zoom.addEventListener('input', function () { setZoomPosition(Number(ui.zoom.value)); });
  ui.fullscreen.addEventListener('click', toggleFullscreen);
  ui.save.addEventListener('click', function (event) {
    if (!ui.save.getAttribute('href')) {
      event.preventDefault();
      return;
    }
    if (!ui.save.hasAttribute('download')) {
      showMessage(ui.saveHint, ['The photo opens in a new tab: save it there with Ctrl+S (\u2318S on a Mac), ' +
                                'or right-click it and choose "Save image as".']);
    }
  });
  ui.slideshow.addEventListener('click', openShow);
  ui.showStart.addEventListener('click', function () { if (show.running) stopShow(); else startShow(); });
  ui.showClose.addEventListener('click', closeShow);
  window.addEventListener('resize', function () {
    layoutThumbs();
    if (fitted) applyScale();
  });

  // ---- start ----

  if (!disc || !Array.isArray(disc.albums)) {
    disc = { title: '', albums: [] };
    showMessage(ui.message, ['The album list of this disc (viewer/albums.js) is missing or damaged.']);
  }
  var title = text(disc.title);
  ui.title.textContent = title || 'Pictorvale Viewer';
  document.title = title || 'Pictorvale Viewer';
  for (var a = 0; a < disc.albums.length; ++a) {
    var option = document.createElement('option');
    option.textContent = text(disc.albums[a] && disc.albums[a].title);
    ui.albums.appendChild(option);
  }
  ui.albums.disabled = disc.albums.length === 0;
  if (disc.albums.length > 0) goToPlace(location.hash ? 'replace' : null);
  else if (ui.message.hidden) showMessage(ui.message, ['This disc holds no albums.']);
})();
