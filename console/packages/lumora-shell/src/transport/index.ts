export {
  createApiClient,
  apiOriginFromBase,
  isApiOrigin,
  ApiRequestError,
  DEFAULT_API_ORIGIN,
  type ApiClientOptions,
  type ApiRequest,
} from './apiClient';
