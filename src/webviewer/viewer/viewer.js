// The web viewer of a Pictorvale disc: the albums of viewer/albums.js with their photos from
// Images/ and Thumbs/. Opened straight from the disc (file://), so nothing is fetched: the
// album data arrives as a script. Every text of the data goes onto the page as text only.
(function () {
  'use strict';

  var byId = function (id) { return document.getElementById(id); };
  var ui = {
    title: byId('title'), albums: byId('albums'), slideshow: byId('slideshow'),
    fit: byId('fit'), original: byId('original'), zoom: byId('zoom'), zoomText: byId('zoomText'),
    save: byId('save'), caption: byId('caption'), notes: byId('notes'), thumbs: byId('thumbs'),
    view: byId('view'), image: byId('image'), message: byId('message'),
    show: byId('show'), showTitle: byId('showTitle'), showCaption: byId('showCaption'),
    showCount: byId('showCount'), showNotes: byId('showNotes'), showView: byId('showView'),
    showImage: byId('showImage'), interval: byId('interval'), showStart: byId('showStart'),
    showClose: byId('showClose')
  };

  var disc = window.PictorvaleDisc;
  var album = null;      // the album shown
  var index = -1;        // its photo shown, -1 when none
  var fitted = true;     // fit to the window, else the zoom of the slider
  var scale = 1;

  function text(value) { return typeof value === 'string' ? value : ''; }

  function photosOf(a) { return a && Array.isArray(a.photos) ? a.photos : []; }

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

  function showMessage(element, message) {
    element.textContent = message;
    element.hidden = !message;
  }

  // ---- zoom: the slider position P gives the scale 10^(P/100), 10% to 1000% ----

  function updateZoomControls() {
    ui.fit.setAttribute('aria-pressed', String(fitted));
    ui.original.setAttribute('aria-pressed', String(!fitted && scale === 1));
    ui.zoomText.textContent = Math.round(scale * 100) + '%';
  }

  function applyScale() {
    var img = ui.image;
    if (img.hidden || !img.naturalWidth) return;
    if (fitted) {
      // The view's inner size, so a fitted photo needs no scroll bars; never enlarged.
      var width = ui.view.clientWidth, height = ui.view.clientHeight;
      scale = Math.min(1, width / img.naturalWidth, height / img.naturalHeight);
      if (!(scale > 0)) scale = 1;
      ui.zoom.value = String(Math.max(-100, Math.min(100, Math.round(Math.log(scale) / Math.LN10 * 100))));
    }
    img.style.width = Math.max(1, Math.round(img.naturalWidth * scale)) + 'px';
    img.style.height = Math.max(1, Math.round(img.naturalHeight * scale)) + 'px';
    updateZoomControls();
  }

  function setZoomPosition(position) {
    position = Math.max(-100, Math.min(100, Math.round(position)));
    ui.zoom.value = String(position);
    fitted = false;
    scale = Math.pow(10, position / 100);
    applyScale();
  }

  function fitToWindow() {
    fitted = true;
    applyScale();
  }

  // ---- the album and its photos ----

  function clearPhoto() {
    index = -1;
    ui.caption.textContent = '';
    ui.notes.textContent = '';
    ui.image.hidden = true;
    ui.image.removeAttribute('src');
    showMessage(ui.message, '');
    ui.save.removeAttribute('href');
    ui.save.removeAttribute('download');
    ui.save.removeAttribute('title');
    ui.save.setAttribute('aria-disabled', 'true');
  }

  function showPhoto(i) {
    var photos = photosOf(album);
    if (i < 0 || i >= photos.length) return;
    var photo = photos[i];
    index = i;
    ui.caption.textContent = text(photo.caption);
    ui.notes.textContent = notesText(photo);
    var buttons = ui.thumbs.children;
    for (var b = 0; b < buttons.length; ++b) {
      if (b === i) buttons[b].setAttribute('aria-current', 'true');
      else buttons[b].removeAttribute('aria-current');
    }
    if (buttons[i] && buttons[i].scrollIntoView) buttons[i].scrollIntoView({ block: 'nearest', inline: 'nearest' });

    var url = fileUrl('Images', photo.image);
    showMessage(ui.message, '');
    ui.image.hidden = true;
    ui.image.alt = text(photo.caption);
    ui.image.src = url;
    ui.save.href = url;
    ui.save.setAttribute('download', text(photo.image));
    ui.save.title = 'Save the original file' + sizeText(photo.bytes);
    ui.save.setAttribute('aria-disabled', 'false');
  }

  ui.image.addEventListener('load', function () {
    ui.image.hidden = false;
    applyScale();
    ui.view.scrollTop = 0;
    ui.view.scrollLeft = 0;
  });
  ui.image.addEventListener('error', function () {
    if (!ui.image.getAttribute('src')) return;
    ui.image.hidden = true;
    var photo = photosOf(album)[index];
    showMessage(ui.message, 'The image ' + (photo ? text(photo.image) : '') + ' cannot be shown.');
  });

  function makeThumb(photo, i) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'thumb';
    var img = document.createElement('img');
    img.alt = text(photo.caption);
    img.src = fileUrl('Thumbs', photo.thumb);
    button.appendChild(img);
    button.addEventListener('click', function () { showPhoto(i); });
    return button;
  }

  function chooseAlbum(albumIndex) {
    album = disc.albums[albumIndex] || null;
    clearPhoto();
    ui.thumbs.textContent = '';
    var photos = photosOf(album);
    for (var i = 0; i < photos.length; ++i) ui.thumbs.appendChild(makeThumb(photos[i], i));
    ui.thumbs.scrollTop = 0;
    ui.thumbs.scrollLeft = 0;
    ui.slideshow.disabled = photos.length === 0;
    showPhoto(0);
  }

  function step(delta) {
    var count = photosOf(album).length;
    if (count === 0) return;
    showPhoto(Math.max(0, Math.min(count - 1, index + delta)));
  }

  // ---- slide show: every photo of the album in turn, endlessly, at the chosen interval ----

  var show = { running: false, next: 0, timer: null };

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

  function showSlide() {
    var photos = photosOf(album);
    if (photos.length === 0) return;
    if (show.next >= photos.length) show.next = 0;
    var photo = photos[show.next];
    ui.showCaption.textContent = text(photo.caption);
    ui.showNotes.textContent = notesText(photo);
    ui.showCount.textContent = 'Image ' + (show.next + 1) + ' of ' + photos.length;
    ui.showImage.hidden = true;
    ui.showImage.alt = text(photo.caption);
    ui.showImage.src = fileUrl('Images', photo.image);
    show.next = (show.next + 1) % photos.length;
  }

  function tick() {
    show.timer = null;
    if (!show.running) return;
    showSlide();
    show.timer = window.setTimeout(tick, show.seconds * 1000);
  }

  function stopShow() {
    show.running = false;
    if (show.timer !== null) window.clearTimeout(show.timer);
    show.timer = null;
    ui.showCount.hidden = true;
    ui.showStart.textContent = 'Start Slide Show';
    clearSlide();
  }

  function startShow() {
    if (photosOf(album).length === 0) return;
    show.seconds = intervalSeconds();
    show.running = true;
    show.next = 0;
    ui.showCount.textContent = '';
    ui.showCount.hidden = false;
    ui.showStart.textContent = 'Stop Slide Show';
    tick();
  }

  // Moves the running show by hand; the interval starts again from the photo shown.
  function stepShow(delta) {
    var count = photosOf(album).length;
    if (!show.running || count === 0) return;
    show.next = ((show.next - 1 + delta) % count + count) % count;
    if (show.timer !== null) window.clearTimeout(show.timer);
    tick();
  }

  function openShow() {
    if (photosOf(album).length === 0) return;
    ui.showTitle.textContent = text(album.title).trim() + ' Slide Show';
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

  // ---- input: keys, mouse drag to scroll, touch swipe ----

  function isFormControl(element) {
    return element && /^(INPUT|SELECT|TEXTAREA)$/.test(element.tagName);
  }

  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (!ui.show.hidden) {
      if (event.key === 'Escape' || event.key === 'Esc') closeShow();
      else if (event.key === 'ArrowRight' && !isFormControl(event.target)) stepShow(1);
      else if (event.key === 'ArrowLeft' && !isFormControl(event.target)) stepShow(-1);
      else return;
      event.preventDefault();
      return;
    }
    if (isFormControl(event.target)) return;
    var count = photosOf(album).length;
    switch (event.key) {
      case 'ArrowRight': case 'ArrowDown': case 'PageDown': case 'Right': case 'Down': step(1); break;
      case 'ArrowLeft': case 'ArrowUp': case 'PageUp': case 'Left': case 'Up': step(-1); break;
      case 'Home': if (count) showPhoto(0); break;
      case 'End': if (count) showPhoto(count - 1); break;
      default: return;
    }
    event.preventDefault();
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

  // A quick sideways swipe turns the photo; while the photo is wider than the view the
  // finger scrolls it instead.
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
  onSwipe(ui.showView, function () { return false; }, stepShow);

  // ---- controls ----

  ui.albums.addEventListener('change', function () { chooseAlbum(ui.albums.selectedIndex); });
  ui.fit.addEventListener('click', fitToWindow);
  ui.original.addEventListener('click', function () { setZoomPosition(0); });
  ui.zoom.addEventListener('input', function () { setZoomPosition(Number(ui.zoom.value)); });
  ui.save.addEventListener('click', function (event) {
    if (!ui.save.getAttribute('href')) event.preventDefault();
  });
  ui.slideshow.addEventListener('click', openShow);
  ui.showStart.addEventListener('click', function () { if (show.running) stopShow(); else startShow(); });
  ui.showClose.addEventListener('click', closeShow);
  window.addEventListener('resize', function () { if (fitted) applyScale(); });

  // ---- start ----

  if (!disc || !Array.isArray(disc.albums)) {
    disc = { title: '', albums: [] };
    showMessage(ui.message, 'The album list of this disc (viewer/albums.js) is missing or damaged.');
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
  if (disc.albums.length > 0) {
    ui.albums.selectedIndex = 0;
    chooseAlbum(0);
  } else if (ui.message.hidden) {
    showMessage(ui.message, 'This disc holds no albums.');
  }
})();
