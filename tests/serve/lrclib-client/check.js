// The lrclib-api client, which nobody here wrote, against `melodara serve`: its four lookups
// must work as they do against LRCLIB. Usage: node check.js http://127.0.0.1:PORT/api
"use strict";
const assert = require("node:assert/strict");
const { Client, NotFoundError } = require("lrclib-api");

const client = new Client({ url: process.argv[2], timeoutMs: 20000 });
const artist = "Milena Řezníčková";
const firstLine = "Pod lípou jsme stáli spolu,";

async function main() {
  const found = await client.findLyrics({
    track_name: "Pod lípou", artist_name: artist, album_name: "Řeka v nás", duration: 233000,
  });
  assert.equal(found.trackName, "Pod lípou");
  assert.equal(found.artistName, artist);
  assert.equal(found.albumName, "Řeka v nás");
  assert.equal(found.duration, 233);
  assert.equal(found.instrumental, false);
  assert.ok(found.plainLyrics.startsWith(firstLine + "\n"));
  assert.ok(found.syncedLyrics.startsWith("[00:12.40]" + firstLine + "\n"));
  assert.deepEqual(await client.findLyrics({ id: found.id }), { ...found, duration: 0 });
  await assert.rejects(client.findLyrics({ track_name: "Neexistující píseň", artist_name: artist }), NotFoundError);

  const synced = await client.getSynced({ track_name: "Pod lípou", artist_name: artist });
  assert.equal(synced.length, 6);
  assert.deepEqual(synced[0], { text: firstLine, startTime: 12.4 });
  assert.deepEqual(synced[5], { text: "čekám tu s nadějí tichou.", startTime: 35.6 });
  assert.equal(await client.getSynced({ track_name: "Čtvrteční blues", artist_name: "Červený Řetěz" }), null);
  assert.equal(await client.getSynced({ track_name: "Neexistující píseň", artist_name: artist }), null);

  const unsynced = await client.getUnsynced({ id: found.id });
  assert.equal(unsynced.length, 6);
  assert.deepEqual(unsynced[0], { text: firstLine });
  const blues = await client.getUnsynced({ track_name: "Čtvrteční blues", artist_name: "Červený Řetěz" });
  assert.deepEqual(blues, [{ text: "Ve čtvrtek ráno prší zas," }, { text: "čtvrteční blues mi bere hlas." }]);

  const byWords = await client.searchLyrics({ query: artist + " Pod lípou" });
  assert.deepEqual(byWords.map((record) => record.trackName), ["Pod lípou", "Pod lípou (live)", "Pod lípou"]);
  assert.equal(byWords[0].id, found.id);
  const byFields = await client.searchLyrics({ track_name: "Pod lípou", artist_name: artist, duration: 233000 });
  assert.deepEqual(byFields, byWords);
  // A record that the site has only as karaoke, in a row with no title of its own: it is named
  // all the same, by the title that found it, wherever the client meets it.
  const carol = await client.findLyrics({ track_name: "Vánoční koleda", artist_name: artist });
  assert.equal(carol.trackName, "Vánoční koleda");
  assert.equal(carol.artistName, artist);
  assert.equal(carol.plainLyrics, null);
  assert.ok(carol.syncedLyrics.startsWith("[00:08.00]Padá sníh na Čechy,\n"));
  assert.deepEqual(await client.findLyrics({ id: carol.id }), carol);
  const carols = await client.searchLyrics({ query: artist + " Vánoční koleda" });
  assert.deepEqual(carols.map((record) => [record.trackName, record.artistName]), [["Vánoční koleda", artist]]);
  console.log("lrclib-api: findLyrics, getSynced, getUnsynced and searchLyrics worked against " + process.argv[2]);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
