/** Open API: access keys, webhook subscriptions and their deliveries. */
import { maybeRecord, recordList } from './casing';
import { enc, withQuery, type Http } from './http';

export interface OpenApiKey {
  id?: string;
  name?: string;
  keyPrefix?: string;
  scopes?: string[];
  status?: string;
  expiresAt?: string | null;
  createdAt?: string;
  revokedAt?: string | null;
  /** Only in the answer that creates the key: the full key, shown once. */
  secret?: string;
}

export interface OpenApiKeyBody {
  name: string;
  scopes: string[];
  expiresAt?: string;
}

export interface WebhookSubscription {
  id?: string;
  url?: string;
  events?: string[];
  isActive?: boolean;
  hasSecret?: boolean;
  createdAt?: string;
  updatedAt?: string;
}

export interface WebhookSubscriptionBody {
  url: string;
  events: string[];
  isActive: boolean;
  secret?: string;
}

export interface WebhookDelivery {
  id?: string;
  event?: string;
  status?: string;
  attempts?: number;
  statusCode?: number | null;
  createdAt?: string;
}

export function openApiOperations(http: Http) {
  return {
    listOpenApiKeys: async () => recordList<OpenApiKey>(await http.get('/monetization/open/api-keys')),
    createOpenApiKey: async (body: OpenApiKeyBody) => maybeRecord<OpenApiKey>(await http.post('/monetization/open/api-keys', body)),
    revokeOpenApiKey: async (id: string) => maybeRecord<OpenApiKey>(await http.del(`/monetization/open/api-keys/${enc(id)}`)),
    listWebhookSubscriptions: async () => recordList<WebhookSubscription>(await http.get('/monetization/open/webhooks')),
    createWebhookSubscription: async (body: WebhookSubscriptionBody) =>
      maybeRecord<WebhookSubscription>(await http.post('/monetization/open/webhooks', body)),
    /** The fields of create, or `isActive` alone. */
    updateWebhookSubscription: async (id: string, body: WebhookSubscriptionBody | Pick<WebhookSubscriptionBody, 'isActive'>) =>
      maybeRecord<WebhookSubscription>(await http.patch(`/monetization/open/webhooks/${enc(id)}`, body)),
    deleteWebhookSubscription: async (id: string): Promise<void> => {
      await http.del(`/monetization/open/webhooks/${enc(id)}`);
    },
    listWebhookDeliveries: async (id: string, limit?: number) =>
      recordList<WebhookDelivery>(await http.get(withQuery(`/monetization/open/webhooks/${enc(id)}/deliveries`, [['limit', limit]]))),
    /** Queues a test event to one subscription; answers the queued delivery. */
    sendWebhookTest: async (id: string) => maybeRecord<WebhookDelivery>(await http.post(`/monetization/open/webhooks/${enc(id)}/test`)),
    /** Queues a failed delivery again as a new delivery; answers the new one. */
    redeliverWebhookDelivery: async (id: string, deliveryId: string) =>
      maybeRecord<WebhookDelivery>(await http.post(`/monetization/open/webhooks/${enc(id)}/deliveries/${enc(deliveryId)}/redeliver`)),
  };
}
