'use strict';
// The class view's page: polls the program for live values and new samples and draws them.
// It only reads: every request is a GET of the page's own server.
(function () {
  const key = new URLSearchParams(location.search).get('k') || '';
  const el = (id) => document.getElementById(id);
  const PERIOD_MS = 180;       // a poll at least five times a second
  const TIMEOUT_MS = 1500;     // no answer by then: the view has ended (or the network is gone)
  const TRIGGER_COLOUR = '#c85a00';  // the window's trigger line and its label "Auslöser"
  let series = '';
  let samples = [];
  let rec = null;
  let ended = false;
  let stopped = false;
  let drawPending = false;


  function makeLamps(id) {
    const box = el(id);
    for (let bit = 7; bit >= 0; --bit) {
      const lamp = document.createElement('span');
      lamp.className = 'lampe';
      lamp.textContent = String(bit);
      lamp.dataset.bit = String(bit);
      box.appendChild(lamp);
    }
  }

  function showByte(id, value) {
    const lamps = el(id).children;
    for (const lamp of lamps) {
      const on = value !== null && ((value >> Number(lamp.dataset.bit)) & 1) === 1;
      lamp.classList.toggle('an', on);
    }
    el(id + 'wert').textContent = value === null ? '–' : String(value);
  }

  // A value no longer live is greyed with its age, as the program labels it ("vor 8 s"; "—" if
  // it was never read); the label is empty while the value is live.
  function showAge(box, id, age) {
    const label = age || '';
    box.classList.toggle('alt', label !== '');
    el(id + '-alter').textContent = label;
  }

  function showLive(d) {
    el('a').textContent = (d.a === null ? '–' : d.a) + ' ' + d.einheit.a;
    el('b').textContent = (d.b === null ? '–' : d.b) + ' ' + d.einheit.b;
    showByte('ein', d.ein);
    showByte('aus', d.aus);
    const age = d.alter || {};
    showAge(el('wert-a'), 'a', age.a);
    showAge(el('wert-b'), 'b', age.b);
    showAge(el('reihe-ein'), 'ein', age.ein);
    const z = el('zustand');
    z.textContent = d.zustand + (d.skala ? ' · ' + d.skala : '');
    z.classList.toggle('hardware', d.modus === 'hardware');
    z.classList.toggle('verloren', d.modus === 'verloren');
    // Values that are not measured look so, as in the projector view.
    const values = document.querySelector('main');
    values.classList.toggle('simuliert', d.modus === 'simulation');
    values.classList.toggle('verloren', d.modus === 'verloren');
  }

  // The key: each curve's name beside its colour.
  function showKey(curves) {
    const key = el('legende');
    const now = JSON.stringify(curves || []);
    if (key.dataset.kurven === now)
      return;
    key.dataset.kurven = now;
    key.textContent = '';
    for (const k of curves || []) {
      const entry = document.createElement('span');
      entry.className = 'eintrag';
      const swatch = document.createElement('span');
      swatch.className = 'farbe';
      swatch.style.backgroundColor = k.farbe;
      const name = document.createElement('span');
      name.className = 'kurve';
      name.textContent = k.name;
      entry.appendChild(swatch);
      entry.appendChild(name);
      key.appendChild(entry);
    }
  }

  function takeRecording(r) {
    if (!r) {
      rec = null;
      showKey([]);
      return;
    }
    if (r.serie !== series) {
      series = r.serie;
      samples = [];
    }
    if (r.ab === samples.length)
      samples = samples.concat(r.werte);
    else if (r.ab === 0)
      samples = r.werte.slice();
    rec = r;
    el('titel').textContent = r.titel;
    showKey(r.kurven);
    // While it waits for the trigger there is no recording to count yet: the words of the
    // program's own status then.
    const n = samples.length;
    el('anzahl').textContent = r.wartet ? 'Warte auf Auslöser …'
      : (n === 1 ? '1 Messwert' : n + ' Messwerte') + (r.laeuft ? ' – Aufnahme läuft' : '');
    const link = el('herunterladen');
    link.hidden = !r.daten;
    if (r.daten)
      link.href = '/daten?k=' + encodeURIComponent(key);
  }

  function showEnd(on) {
    ended = on;
    el('ende').hidden = !on;
  }

  async function poll() {
    const started = performance.now();
    const ctl = new AbortController();
    const timer = setTimeout(() => ctl.abort(), TIMEOUT_MS);
    let delay = PERIOD_MS;
    try {
      const url = '/werte?k=' + encodeURIComponent(key) + '&serie=' + encodeURIComponent(series) + '&ab=' + samples.length;
      const answer = await fetch(url, { cache: 'no-store', signal: ctl.signal });
      if (answer.status === 403) {
        // A new key or none: this page's view is over for good.
        showEnd(true);
        stopped = true;
        return;
      }
      if (!answer.ok)
        throw new Error(String(answer.status));
      const d = await answer.json();
      if (ended)
        showEnd(false);
      showLive(d);
      takeRecording(d.aufnahme);
      requestDraw();
      if (d.aufnahme && d.aufnahme.mehr)
        delay = 0;
      else
        delay = Math.max(0, PERIOD_MS - (performance.now() - started));
    } catch (e) {
      showEnd(true);
      delay = 1000;  // tried again: a short network gap ends the message by itself
    } finally {
      clearTimeout(timer);
      if (!stopped)
        setTimeout(poll, delay);
    }
  }

  // ---- Chart ----
  function requestDraw() {
    if (drawPending)
      return;
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      draw();
    });
  }

  function step(min, max, div) {
    return div > 0 ? div : (max - min) / 10;
  }

  function label(v) {
    const r = Math.round(v * 100) / 100;
    let s = String(r);
    return s.replace('.', ',').replace('-', '−');
  }

  function inStretch(i) {
    for (const s of rec.verloren)
      if (i >= s[0] && (s[1] < 0 || i < s[1]))
        return true;
    return false;
  }

  function draw() {
    const canvas = el('diagramm');
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.clientWidth, h = canvas.clientHeight;
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(h * ratio);
    }
    const g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    if (!rec)
      return;
    const ax = rec.achsen;
    const font = 12;
    g.font = font + 'px DejaVu Sans, Arial, sans-serif';
    const left = 46, right = 14, top = 16, bottom = 34;
    const pw = Math.max(10, w - left - right), ph = Math.max(10, h - top - bottom);
    const xs = (x) => left + (x - ax.xmin) / (ax.xmax - ax.xmin) * pw;
    const ys = (y) => top + ph - (y - ax.ymin) / (ax.ymax - ax.ymin) * ph;

    // Grid, axes and their labels.
    g.lineWidth = 1;
    g.strokeStyle = '#d8d8d8';
    g.fillStyle = '#222';
    g.textAlign = 'center';
    g.textBaseline = 'top';
    const dx = step(ax.xmin, ax.xmax, ax.xdiv), dy = step(ax.ymin, ax.ymax, ax.ydiv);
    const everyX = Math.max(1, Math.ceil(((ax.xmax - ax.xmin) / dx) / Math.max(2, Math.floor(pw / 45))));
    let k = 0;
    for (let x = ax.xmin; x <= ax.xmax + dx / 1000; x += dx, ++k) {
      g.beginPath(); g.moveTo(xs(x) + 0.5, top); g.lineTo(xs(x) + 0.5, top + ph); g.stroke();
      if (k % everyX === 0)
        g.fillText(label(x), xs(x), top + ph + 4);
    }
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    const everyY = Math.max(1, Math.ceil(((ax.ymax - ax.ymin) / dy) / Math.max(2, Math.floor(ph / 22))));
    k = 0;
    for (let y = ax.ymin; y <= ax.ymax + dy / 1000; y += dy, ++k) {
      g.beginPath(); g.moveTo(left, ys(y) + 0.5); g.lineTo(left + pw, ys(y) + 0.5); g.stroke();
      if (k % everyY === 0)
        g.fillText(label(y), left - 4, ys(y));
    }
    g.strokeStyle = '#000';
    g.strokeRect(left + 0.5, top + 0.5, pw, ph);
    g.textAlign = 'right';
    g.textBaseline = 'bottom';
    g.fillText(ax.xtitel, left + pw, h - 1);
    g.textAlign = 'left';
    g.textBaseline = 'top';
    g.fillText(ax.ytitel, 2, 0);

    g.save();
    g.beginPath();
    g.rect(left, top, pw, ph);
    g.clip();
    g.lineWidth = 2;
    g.lineJoin = 'round';
    const segment = (i, x1, y1, x2, y2, colour) => {
      const simulated = inStretch(i);
      g.strokeStyle = colour;
      g.globalAlpha = simulated ? 0.4 : 1;
      g.setLineDash(simulated ? [6, 4] : []);
      g.beginPath(); g.moveTo(xs(x1), ys(y1)); g.lineTo(xs(x2), ys(y2)); g.stroke();
    };
    const curves = rec.kurven || [];
    const colour = curves.length > 0 ? curves[0].farbe : '#ff0000';
    if (rec.art === 'yt') {
      // The first curve of the key on top.
      for (let k = curves.length - 1; k >= 0; --k) {
        const c = curves[k].spalte;
        for (let i = 1; i < samples.length; ++i) {
          const p = samples[i - 1], s = samples[i];
          if (p[c] !== null && s[c] !== null)
            segment(i, p[0], p[c], s[0], s[c], curves[k].farbe);
        }
      }
    } else if (rec.art === 'xy') {
      for (let i = 1; i < samples.length; ++i)
        segment(i, samples[i - 1][0], samples[i - 1][1], samples[i][0], samples[i][1], colour);
    } else if (rec.art === 'bit') {
      for (let i = 1; i < samples.length; ++i) {
        const p = samples[i - 1], s = samples[i];
        for (let n = 0; n < 8; ++n) {
          const yp = n + 0.5 * ((p[1] >> n) & 1), y = n + 0.5 * ((s[1] >> n) & 1);
          segment(i, p[0], yp, s[0], yp, colour);
          if (y !== yp)
            segment(i, s[0], y, s[0], yp, colour);
        }
      }
    }
    g.globalAlpha = 1;
    g.setLineDash([]);
    // The moment the device was lost, as the window marks it.
    g.strokeStyle = '#800080';
    g.fillStyle = '#800080';
    g.lineWidth = 1.5;
    for (const s of rec.verloren) {
      if (rec.art === 'xy') {
        if (s[0] <= 0 || s[0] > samples.length)
          continue;
        const p = samples[s[0] - 1];
        g.beginPath(); g.arc(xs(p[0]), ys(p[1]), 4, 0, 2 * Math.PI); g.fill();
        g.textAlign = 'left';
        g.textBaseline = 'bottom';
        g.fillText('Gerät verloren, ab hier simuliert', xs(p[0]) + 6, ys(p[1]) - 2);
      } else {
        const x = xs(s[2]);
        g.beginPath(); g.moveTo(x, top); g.lineTo(x, top + ph); g.stroke();
        const rightHalf = x > left + pw / 2;
        g.textAlign = rightHalf ? 'right' : 'left';
        g.textBaseline = 'top';
        g.fillText('Gerät verloren, ab hier simuliert', rightHalf ? x - 4 : x + 4, top + 2);
      }
    }
    // The trigger moment, where the window shows it, in its words and colour.
    if (rec.trigger !== null && rec.trigger !== undefined && rec.art !== 'xy') {
      const x = xs(rec.trigger);
      g.strokeStyle = TRIGGER_COLOUR;
      g.lineWidth = 1.5;
      g.setLineDash([4, 3]);
      g.beginPath(); g.moveTo(x, top); g.lineTo(x, top + ph); g.stroke();
      g.setLineDash([]);
      g.fillStyle = TRIGGER_COLOUR;
      const text = 'Auslöser';
      const rightHalf = x + 4 + g.measureText(text).width > left + pw;
      g.textAlign = rightHalf ? 'right' : 'left';
      g.textBaseline = 'bottom';
      g.fillText(text, rightHalf ? x - 4 : x + 4, top + ph - 2);
    }
    g.restore();
  }

  makeLamps('ein');
  makeLamps('aus');
  window.addEventListener('resize', requestDraw);
  poll();
})();
