// The dating page: reads the form, asks the compiled model (arven_page.wasm)
// for the dating, and shows what it returns.  Every number shown or offered
// for download comes from the compiled code; this script only moves texts
// between the form, the module and the page, and draws the map.
'use strict';

(function () {
  const BUNDLED_FILE = 'ARV_coeff_00.inp';
  const MAX_FILE_BYTES = 64 * 1024 * 1024;   // a coefficient file is about 150 kB
  // Bundled beside the page; the last four publish their coefficients' uncertainties.
  const GLOBAL_MODELS = ['ARCH10k.1', 'CALS10k.2', 'ArchKalmag14k.r', 'SHA.DIF.14k', 'BIGMUDI4k.1', 'SHAWQ2k'];
  const FIELDS = ['lat', 'lon', 'dec', 'inc', 'a95', 'from', 'to', 'step'];
  const GLOBAL_FIELDS = ['f', 'fError', 'sigmaDec', 'sigmaInc', 'sigmaF'];
  const CURVE_FIELDS = ['curveLat', 'curveLon'];
  // The messages of the fields the module checks: each key's message goes to
  // the element KEY-error and marks the inputs of its slot (the key itself
  // for one field).  The files' and the model's messages (coef, curves,
  // model) stay until another file or model is chosen.
  const FILE_SLOTS = ['coef', 'curves', 'model'];
  const SLOT_INPUTS = { range: ['from', 'to', 'step'], site: ['lat', 'lon'], curves: ['curveInc'],
    curveUse: ['curveInc'], curveSite: ['curveLat', 'curveLon'] };
  const SVG_NS = 'http://www.w3.org/2000/svg';

  const $ = (id) => document.getElementById(id);
  let module = null;       // the compiled model
  let bundled = null;      // the model with the bundled coefficients
  let chosen = null;       // the model with the user's file, when one was read
  const globals = {};      // the global models, by name, once loaded
  let curves = null;       // the reference curves read from the user's files
  let urls = [];           // object URLs of the current downloads
  let lastForm = null;     // the form of the dating shown
  let generation = 0;      // counts datings, so that late files of an older one are dropped

  function setStatus(text) { $('status').textContent = text; }

  // The model chosen: {kind: 'regional' | 'global', model}, model null until
  // read; reference curves date anywhere on Earth as the global models do.
  function activeModel() {
    const choice = document.querySelector('input[name=model]:checked').value;
    if (choice === 'curves') return { kind: 'global', model: curves, name: 'curves', reference: true };
    if (GLOBAL_MODELS.includes(choice)) return { kind: 'global', model: globals[choice] || null, name: choice };
    return { kind: 'regional', model: choice === 'file' ? chosen : bundled };
  }

  function formValues(active) {
    const values = {};
    const keys = active.reference ? FIELDS.concat(GLOBAL_FIELDS, CURVE_FIELDS)
      : active.kind === 'global' ? FIELDS.concat(GLOBAL_FIELDS) : FIELDS;
    for (const key of keys) values[key] = $(key).value;
    return values;
  }

  // Clears the fields' messages (not the files' and the model's).
  function clearErrors() {
    for (const slot of document.querySelectorAll('form .error[id$="-error"]')) {
      const key = slot.id.slice(0, -'-error'.length);
      if (FILE_SLOTS.includes(key)) continue;
      slot.textContent = '';
      for (const id of SLOT_INPUTS[key] || [key]) if ($(id)) $(id).removeAttribute('aria-invalid');
    }
    $('form-error').textContent = '';
  }

  // Marks the inputs of slot `key` invalid and opens the sections holding them.
  function markInvalid(key) {
    const inputs = (SLOT_INPUTS[key] || [key]).map((id) => $(id)).filter((e) => e);
    for (const input of inputs) {
      input.setAttribute('aria-invalid', 'true');
      for (let d = input.closest('details'); d; d = d.parentElement.closest('details')) d.open = true;
    }
    return inputs[0] || null;
  }

  // Shows each message beside its field, opening the sections that hold
  // them; returns the first field in the form's order.  A message of a key
  // the page has no place for is shown above the button: none is dropped.
  function showErrors(errors) {
    const marked = [];
    for (const key of Object.keys(errors)) {
      const slot = $(key + '-error');
      (slot || $('form-error')).textContent = slot ? errors[key]
        : [$('form-error').textContent, errors[key]].filter((t) => t).join(' ');
      const input = markInvalid(key);
      if (input) marked.push(input);
    }
    // The first in document order.
    marked.sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    if (errors.site || errors.lat || errors.lon) $('region-warning').textContent = '';
    return marked[0] || $('date-button');
  }

  function dropDownloads() {
    for (const url of urls) URL.revokeObjectURL(url);
    urls = [];
  }

  function blobUrl(text, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    urls.push(url);
    return url;
  }

  function saveText(name, text, type) {
    const a = document.createElement('a');
    a.href = blobUrl(text, type);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  // ---- the map ----------------------------------------------------------

  const MARGIN = 1;   // degrees drawn around the region
  let map = null;     // {svg, marker, kind, x(lon), y(lat), lon(x), lat(y), west, east, south, north}

  // The map of the chosen kind of model: the regional model's region with a
  // margin, or the whole Earth for a global model (any site on Earth).
  function drawMap(kind) {
    if (map) map.svg.remove();
    const region = module.region();
    const world = kind === 'global';
    const west = world ? -180 : region.west - MARGIN, east = world ? 180 : region.east + MARGIN;
    const south = world ? -90 : region.south - MARGIN, north = world ? 90 : region.north + MARGIN;
    // Plate carree stretched by the cosine of the middle latitude, so that
    // shapes near the middle of the region keep their proportions.
    const kx = Math.cos((south + north) / 2 * Math.PI / 180);
    const width = (east - west) * kx, height = north - south;
    const scale = world ? 4 : 1;   // lines, labels and the marker in proportion to the map
    const every = world ? 30 : 5;  // degrees between graticule lines
    const x = (lon) => (lon - west) * kx;
    const y = (lat) => north - lat;
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    svg.setAttribute('aria-hidden', 'true');
    svg.style.setProperty('--scale', scale);
    const add = (parent, name, attrs) => {
      const el = document.createElementNS(SVG_NS, name);
      for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
      parent.appendChild(el);
      return el;
    };
    add(svg, 'rect', { x: 0, y: 0, width, height, class: 'sea' });
    // The graticule under the coastlines, its labels drawn last, over them.
    const labels = [];
    const degrees = (v, minus, plus) => (v === 0 ? '0\u00b0' : v < 0 ? `${-v}\u00b0${minus}` : `${v}\u00b0${plus}`);
    for (let lon = Math.ceil(west / every) * every; lon <= east; lon += every) {
      add(svg, 'line', { x1: x(lon), x2: x(lon), y1: 0, y2: height, class: 'graticule' });
      if (x(lon) > width - 3 * scale) continue;   // no room for the label
      labels.push({ x: x(lon) + 0.2 * scale, y: 1.0 * scale, text: degrees(lon, 'W', 'E') });
    }
    for (let lat = Math.ceil(south / every) * every; lat <= north; lat += every) {
      add(svg, 'line', { x1: 0, x2: width, y1: y(lat), y2: y(lat), class: 'graticule' });
      if (y(lat) < 2 * scale) continue;   // the longitudes are labelled there
      labels.push({ x: 0.3 * scale, y: y(lat) - 0.3 * scale, text: degrees(lat, 'S', 'N') });
    }
    for (const line of module.coastlines(world)) {
      const points = [];
      for (let i = 0; i + 1 < line.length; i += 2) points.push(`${x(line[i]).toFixed(3)},${y(line[i + 1]).toFixed(3)}`);
      add(svg, 'polyline', { points: points.join(' '), class: 'coast' });
    }
    for (const l of labels) add(svg, 'text', { x: l.x, y: l.y, class: 'label' }).textContent = l.text;
    add(svg, 'rect', {
      x: x(region.west), y: y(region.north), width: (region.east - region.west) * kx,
      height: region.north - region.south, class: 'region',
    });
    const marker = add(svg, 'circle', { r: 0.45 * scale, class: 'marker' });
    $('map').appendChild(svg);
    map = {
      svg, marker, x, y, kind,
      lon: (px) => west + px / kx,
      lat: (py) => north - py,
      west, east, south, north,
    };
    svg.addEventListener('click', (event) => {
      const p = svg.createSVGPoint();
      p.x = event.clientX;
      p.y = event.clientY;
      const at = p.matrixTransform(svg.getScreenCTM().inverse());
      setSite(map.lat(at.y), map.lon(at.x));
    });
  }

  // The arrow keys move the site over whichever map is shown.
  function mapKeys() {
    const region = module.region();
    $('map').addEventListener('keydown', (event) => {
      const steps = { ArrowUp: [1, 0], ArrowDown: [-1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };
      if (!(event.key in steps)) return;
      event.preventDefault();
      const size = event.shiftKey ? 1 : 0.1;
      const lat = Number($('lat').value), lon = Number($('lon').value);
      const [dlat, dlon] = steps[event.key];
      const from = Number.isFinite(lat) && Number.isFinite(lon) ? [lat, lon] : [region.poleLat, region.poleLon];
      setSite(Math.min(map.north, Math.max(map.south, from[0] + dlat * size)),
              Math.min(map.east, Math.max(map.west, from[1] + dlon * size)));
    });
  }

  // Sets the site from the map and announces it (the live region map-site).
  function setSite(lat, lon) {
    $('lat').value = lat.toFixed(2);
    $('lon').value = lon.toFixed(2);
    siteChanged();
    const warning = $('region-warning').textContent;
    $('map-site').textContent = `Site: latitude ${$('lat').value}, longitude ${$('lon').value}.` +
      (warning ? ' ' + warning + '.' : '');
  }

  // Moves the marker and says whether the site lies in the model's region;
  // the checks are the compiled model's.
  function siteChanged() {
    if (!module) return;
    const lat = Number($('lat').value), lon = Number($('lon').value);
    const shown = $('lat').value.trim() !== '' && $('lon').value.trim() !== '' && Number.isFinite(lat) &&
      Number.isFinite(lon) && lat >= map.south && lat <= map.north && lon >= map.west && lon <= map.east;
    map.marker.style.display = shown ? '' : 'none';
    if (shown) {
      map.marker.setAttribute('cx', map.x(lon));
      map.marker.setAttribute('cy', map.y(lat));
    }
    // A global model covers the whole Earth.
    const check = activeModel().kind === 'global' ? {} : module.checkSite({ lat: $('lat').value, lon: $('lon').value });
    $('region-warning').textContent = check.warning || '';
  }

  // ---- models -----------------------------------------------------------

  function load(name, bytes) {
    const loaded = module.loadModel(name, bytes);
    if (loaded.error) throw new Error(loaded.error);
    return loaded;
  }

  // Reads the coefficient file chosen; whatever was dated before goes, and
  // the file's error stays until another file or model is chosen.
  function readChosenFile() {
    const file = $('coef').files[0];
    hideResult();
    $('coef-error').textContent = '';
    $('coef-info').textContent = '';
    $('coef').removeAttribute('aria-invalid');
    if (chosen) { chosen.delete(); chosen = null; }
    if (!file) return;
    if (!$('model-file').checked && file.size <= MAX_FILE_BYTES) {
      $('model-file').checked = true;
      modelChanged();   // which reads the file
      return;
    }
    if (file.size > MAX_FILE_BYTES) {
      $('coef-error').textContent = `coefficient file '${file.name}' is too large (${file.size} bytes); ` +
        `a coefficient file holds 381 x 18 numbers`;
      $('coef').setAttribute('aria-invalid', 'true');
      return;
    }
    const current = generation;
    file.arrayBuffer().then((buffer) => {
      if (current !== generation || $('coef').files[0] !== file) return;   // another file or model since
      try {
        const loaded = load(file.name, new Uint8Array(buffer));
        chosen = loaded.model;
        $('coef-info').textContent = `Read '${file.name}' (sha256 ${loaded.sha256}).`;
      } catch (e) {
        $('coef-error').textContent = e.message;
        $('coef').setAttribute('aria-invalid', 'true');
      }
    }, () => {
      $('coef-error').textContent = `cannot read coefficient file '${file.name}'`;
    });
  }

  // Reads the reference curve files chosen, all of them again at every
  // change; the module reads them as arven does and says what is wrong.
  function readCurveFiles() {
    if (curves) { curves.delete(); curves = null; }
    hideResult();
    $('curves-error').textContent = '';
    $('curves-info').textContent = '';
    $('curveInc').removeAttribute('aria-invalid');
    const chosenFiles = { inc: $('curveInc').files[0], dec: $('curveDec').files[0], f: $('curveF').files[0] };
    const keys = Object.keys(chosenFiles).filter((k) => chosenFiles[k]);
    if (keys.length === 0) return;
    if (!$('model-curves').checked) {
      $('model-curves').checked = true;
      modelChanged();
    }
    const big = keys.find((k) => chosenFiles[k].size > MAX_FILE_BYTES);
    if (big) {
      $('curves-error').textContent = `curve file '${chosenFiles[big].name}' is too large (${chosenFiles[big].size} bytes)`;
      $('curveInc').setAttribute('aria-invalid', 'true');
      return;
    }
    const current = ++generation;
    Promise.all(keys.map((k) => chosenFiles[k].arrayBuffer())).then((buffers) => {
      if (current !== generation) return;
      const files = {};
      keys.forEach((k, i) => { files[k] = { name: chosenFiles[k].name, bytes: new Uint8Array(buffers[i]) }; });
      const loaded = module.loadReferenceCurves(files);
      if (loaded.error) {
        $('curves-error').textContent = loaded.error;
        $('curveInc').setAttribute('aria-invalid', 'true');
        return;
      }
      curves = loaded.curves;
      $('curves-info').textContent = 'Read ' + keys.map((k) => `'${chosenFiles[k].name}'`).join(', ') + '.';
    }, () => {
      $('curves-error').textContent = 'cannot read the curve files';
    });
  }

  // Shows the parts of the form that belong to the chosen kind of model, and
  // reads a bundled global model the first time it is chosen.
  function modelChanged() {
    const active = activeModel();
    document.body.dataset.kind = active.kind;
    document.body.dataset.curves = String(!!active.reference);
    if (map.kind !== active.kind) drawMap(active.kind);
    for (const key of FILE_SLOTS) {
      $(key + '-error').textContent = '';
      for (const id of SLOT_INPUTS[key] || [key]) if ($(id)) $(id).removeAttribute('aria-invalid');
    }
    $('model-info').textContent = '';
    hideResult();
    siteChanged();
    // Back to a file chosen before: it is read again, and says again what is wrong with it.
    if (active.kind === 'regional' && $('model-file').checked && !chosen && $('coef').files[0]) {
      readChosenFile();
      return;
    }
    if (active.kind !== 'global' || active.model || active.reference) return;
    const name = active.name;
    $('date-button').disabled = true;
    setStatus(`Reading the global model ${name}\u2026`);
    $('model-info').textContent = `Reading the global model ${name}\u2026`;
    // Every file of the model (one, or the epochs, coefficients and
    // uncertainties of a tabulated model); the module checks their checksums.
    const files = module.bundledFiles(name);
    // fetch fails with a TypeError when the network cannot be reached (and
    // the service worker holds no copy); the page then says what to do.
    const unreachable = () => new Error(`The global model ${name} could not be fetched: the network cannot be ` +
      'reached and this model was not stored on this computer yet. Connect to the network and choose the model ' +
      'again; once read, the page keeps it for use offline.');
    Promise.all(files.map((file) => fetch(file).then((response) => {
      if (!response.ok) throw new Error(`The model file ${file} could not be fetched (HTTP status ${response.status}).`);
      return response.arrayBuffer();
    }, () => { throw unreachable(); }))).then((buffers) => {
      const loaded = module.loadBundledModel(name, buffers.map((buffer) => new Uint8Array(buffer)));
      if (loaded.error) throw new Error(loaded.error);
      globals[name] = loaded.model;
      setStatus(`Ready: global model ${name}.`);
      if (activeModel().name === name) $('model-info').textContent = '';
    }).catch((e) => {
      if (activeModel().name === name) {
        $('model-error').textContent = e.message;
        $('model-info').textContent = '';
      }
      setStatus('The global model could not be read.');
    }).finally(() => {
      $('date-button').disabled = false;
    });
  }

  // ---- dating -----------------------------------------------------------

  function hideResult() {
    ++generation;
    $('result').hidden = true;
    $('a95-warning').textContent = '';
    for (const id of ['command', 'summary', 'headline']) $(id).textContent = '';
    dropDownloads();
    lastForm = null;
  }

  function dateForm(event) {
    event.preventDefault();
    clearErrors();
    const active = activeModel();
    const model = active.model;
    if (!model) {
      hideResult();
      if (active.reference) {
        $('curves-error').textContent = $('curves-error').textContent || 'Choose the reference curve files.';
        $('curveInc').setAttribute('aria-invalid', 'true');
        $('curveInc').focus();
        return;
      }
      if (active.kind === 'global') {
        $('model-error').textContent = $('model-error').textContent ||
          `The global model ${active.name} is not read yet.`;
        document.querySelector('input[name=model]:checked').focus();
        return;
      }
      // The file's own error, when it has one, stays.
      $('coef-error').textContent = $('coef-error').textContent ||
        ($('coef').files[0] ? 'The coefficient file is still being read.'
          : 'Choose a coefficient file, or the bundled coefficients.');
      $('coef').setAttribute('aria-invalid', 'true');
      $('coef').focus();
      return;
    }
    const form = formValues(active);
    const result = active.reference ? module.dateReference(model, form)
      : active.kind === 'global' ? module.dateGlobal(model, form) : module.date(model, form);
    if (result.errors) {
      hideResult();
      showErrors(result.errors).focus();
      return;
    }
    showResult(result, form, model);
    performance.mark('arven-dated');
  }

  function showResult(result, form, model) {
    dropDownloads();
    lastForm = form;
    const current = ++generation;
    for (const key of ['combined', 'dec', 'inc', 'f']) {
      $('hpd-' + key).textContent = result[key] ? result[key].text : '';
      $('hpd-' + key).parentElement.hidden = !result[key];
    }
    $('summary').textContent = result.summary;
    // When no epoch fits, the headline says so and the intervals follow
    // under it as the epochs that misfit least.
    const incompatible = result.headline !== '';
    $('result-heading').textContent = incompatible ? 'No epoch fits this measurement' : 'Dating';
    $('headline').textContent = result.headline;
    $('result').classList.toggle('incompatible', incompatible);
    $('intervals-caption').textContent = incompatible
      ? '95 % highest-density intervals of the epochs that misfit least (not a date)'
      : '95 % highest-density intervals';
    // The regional dating's warnings are the compiled tool's own lines.
    const warnings = (result.warnings || []).map((w) => `Warning: ${w}.`);
    if (result.regionWarning) warnings.unshift(result.regionWarning + '.');
    $('far-warning').textContent = warnings.join(' ');
    $('a95-warning').textContent = result.a95Warning ? result.a95Warning + '.' : '';
    $('combined-mode').textContent = result.combined.modeText ?? String(result.combined.mode);
    $('combined-median').textContent = result.combined.medianText ?? String(result.combined.median);
    $('command').textContent = result.command;
    $('result').dataset.files = 'pending';
    $('downloads').hidden = true;
    $('dating-picture').removeAttribute('src');
    $('dating-picture').alt = 'The dating picture is being drawn.';
    $('result').hidden = false;
    $('result').dataset.ready = String(current);
    $('result-heading').focus();
    if (result.files) {   // a global model's dating: the density table only, no picture
      showFiles(result.files, result, current);
      return;
    }
    // The files take longer to write than the dating: they follow once the
    // intervals are on the screen.
    setTimeout(() => {
      if (current !== generation) return;
      const made = module.datingFiles(model, form);
      if (!made.errors) showFiles(made.files, result, current);   // the same fields were just dated
    }, 0);
  }

  // ---- the picture of a global model's dating ---------------------------
  // arven draws pictures for the regional model only; for a global model the
  // page draws the model's curves at the site with the measured values and
  // the densities with the combined intervals shaded, from the numbers the
  // compiled dating returned.

  // About five round tick values over [lo, hi].
  function ticks(lo, hi) {
    const raw = (hi - lo) / 5;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
    const out = [];
    for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push(Number(v.toPrecision(12)));
    return out;
  }

  function globalPicture(result) {
    const t = result.epochs;
    const W = 900, left = 70, right = 20, panelH = 150, gap = 40;
    const panels = [];
    const names = { dec: 'Declination (degrees)', inc: 'Inclination (degrees)', f: 'Intensity F (microtesla)' };
    for (const key of ['dec', 'inc', 'f']) {
      if (result.measured[key] !== undefined) panels.push({ key, label: names[key] });
    }
    panels.push({ key: 'density', label: 'Probability density (per year)' });
    const H = panels.length * (panelH + gap) + 30;
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', (result.headline ? result.headline + ' ' : '') +
      'Model curves at the site with the measured values, and the densities; ' +
      'combined 95 % intervals: ' + result.combined.text);
    const add = (name, attrs, text) => {
      const el = document.createElementNS(SVG_NS, name);
      for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
      if (text !== undefined) el.textContent = text;
      svg.appendChild(el);
      return el;
    };
    const t0 = t[0], t1 = t[t.length - 1];
    const x = (v) => left + (v - t0) / (t1 - t0) * (W - left - right);
    panels.forEach((panel, k) => {
      const top = 10 + k * (panelH + gap);
      const series = panel.key === 'density'
        ? ['combined', 'dec', 'inc', 'f'].filter((c) => result[c]).map((c) => ({ c, v: result[c].value }))
        : [{ c: panel.key, v: result.curve[panel.key] }];
      let lo = Infinity, hi = -Infinity;
      for (const s of series) for (const v of s.v) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
      if (panel.key === 'density') lo = 0;
      else { lo = Math.min(lo, result.measured[panel.key]); hi = Math.max(hi, result.measured[panel.key]); }
      if (!(hi > lo)) hi = lo + 1;
      const pad = panel.key === 'density' ? 0 : (hi - lo) * 0.05;
      lo -= pad; hi += pad;
      const y = (v) => top + panelH - (v - lo) / (hi - lo) * panelH;
      for (const iv of result.combined.intervals) {
        add('rect', { x: x(iv[0]), y: top, width: Math.max(1, x(iv[1]) - x(iv[0])), height: panelH, class: 'hpd' });
      }
      add('rect', { x: left, y: top, width: W - left - right, height: panelH, class: 'frame' });
      for (const v of ticks(lo, hi)) {
        add('line', { x1: left - 4, x2: left, y1: y(v), y2: y(v), class: 'tick' });
        add('text', { x: left - 6, y: y(v) + 4, class: 'tick-label end' }, String(v));
      }
      for (const v of ticks(t0, t1)) {
        add('line', { x1: x(v), x2: x(v), y1: top + panelH, y2: top + panelH + 4, class: 'tick' });
        add('text', { x: x(v), y: top + panelH + 16, class: 'tick-label middle' }, module.yearText(v));
      }
      add('text', { x: left + 4, y: top + 14, class: 'panel-label' }, panel.label);
      if (panel.key !== 'density') {
        const m = y(result.measured[panel.key]);
        add('line', { x1: left, x2: W - right, y1: m, y2: m, class: 'measured' });
      }
      for (const s of series) {
        // Array.from: mapping a typed array would turn the texts back into numbers.
        const points = Array.from(s.v, (v, i) => `${x(t[i]).toFixed(1)},${y(v).toFixed(1)}`).join(' ');
        add('polyline', { points, class: (panel.key === 'density' ? 'series density-' : 'series curve-') + s.c });
      }
      if (panel.key === 'density') {   // the legend, below the picture, stays legible on a phone
        const words = { combined: 'combined', dec: 'declination', inc: 'inclination', f: 'intensity' };
        $('picture-legend').replaceChildren(...series.map((s) => {
          const item = document.createElement('li');
          item.className = 'legend-' + s.c;
          item.textContent = words[s.c] + ' density';
          return item;
        }));
      }
    });
    add('text', { x: left + (W - left - right) / 2, y: H - 6, class: 'tick-label middle' }, 'Epoch');
    return svg;
  }

  function showFiles(files, result, current) {
    const names = Object.keys(files);
    const csvName = names.find((n) => n.endsWith('.csv'));
    const svgName = names.find((n) => n.endsWith('.svg'));
    $('download-csv').href = blobUrl(files[csvName], 'text/csv');
    $('download-csv').download = csvName;
    const drawn = $('global-picture');
    drawn.replaceChildren();
    $('picture-legend').replaceChildren();
    drawn.hidden = !!svgName;
    $('dating-picture').hidden = !svgName;
    if (!svgName) drawn.appendChild(globalPicture(result));
    if (svgName) {
      const picture = blobUrl(files[svgName], 'image/svg+xml');
      $('download-svg').href = picture;
      $('download-svg').download = svgName;
      $('dating-picture').src = picture;
      // The text alternative says what the picture shows, with its caveats.
      const caveat = activeModel().model === bundled
        ? ' Computed with the bundled demonstration coefficients (fitted to the global model ARCH10k.1), not a ' +
          'published regional model.' : '';
      $('dating-picture').alt = (result.headline ? result.headline + ' ' : '') +
        'Dating picture. Combined 95 % intervals: ' + result.combined.text + '.' + caveat;
    }
    $('downloads').hidden = false;
    $('result').dataset.files = String(current);
    performance.mark('arven-files');
  }

  function downloadReference(component) {
    if (!lastForm) return;
    const curves = module.referenceCurves(activeModel().model, lastForm);
    if (curves.errors) { showErrors(curves.errors); return; }
    // The files are named as chronology programs list them: BASE_D.ref, BASE_I.ref.
    const tag = { dec: 'D', inc: 'I' }[component];
    const name = Object.keys(curves.files).find((n) => n.endsWith('_' + tag + '.ref'));
    saveText(name, curves.files[name], 'text/plain');
  }

  // ---- start ------------------------------------------------------------

  function start(compiled) {
    module = compiled;
    $('version').textContent = `arven ${module.version()}, compiled to WebAssembly.`;
    drawMap(activeModel().kind);
    mapKeys();
    siteChanged();
    for (const id of ['lat', 'lon']) $(id).addEventListener('input', siteChanged);
    $('a95').addEventListener('input', () => { $('a95-warning').textContent = ''; });
    $('coef').addEventListener('change', readChosenFile);
    for (const id of ['curveInc', 'curveDec', 'curveF']) $(id).addEventListener('change', readCurveFiles);
    for (const radio of document.querySelectorAll('input[name=model]')) radio.addEventListener('change', modelChanged);
    document.body.dataset.kind = activeModel().kind;
    document.body.dataset.curves = String(!!activeModel().reference);
    $('dating').addEventListener('submit', dateForm);
    $('download-ref-dec').addEventListener('click', () => downloadReference('dec'));
    $('download-ref-inc').addEventListener('click', () => downloadReference('inc'));
    return fetch(BUNDLED_FILE).then((response) => {
      if (!response.ok) throw new Error(`cannot fetch the bundled coefficient file (${response.status})`);
      return response.arrayBuffer();
    }).then((buffer) => {
      bundled = load(BUNDLED_FILE, new Uint8Array(buffer)).model;
      $('date-button').disabled = false;
      setStatus('Ready.');
      document.body.dataset.ready = 'true';
      performance.mark('arven-ready');
    });
  }

  // Opened from disk, a page can neither load its WebAssembly nor keep
  // itself for offline use: say what to do instead.
  if (location.protocol === 'file:') {
    setStatus('The page cannot run from a file opened on disk.');
    $('start-error').textContent = 'Browsers do not let a page opened from disk load its compiled code. Open the ' +
      'page from its web address instead, or serve this folder on your computer (for example run ' +
      '"python3 -m http.server" in it and open http://127.0.0.1:8000/). After one visit the page also works ' +
      'offline.';
    return;
  }

  // After the first visit the service worker keeps the page, its code and
  // every bundled model for use offline.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(() => {
      // Without it the page works while online; nothing to tell.
    });
  }

  createArvenPage().then(start).catch((e) => {
    setStatus('The page could not start: ' + e.message);
  });
})();
